#include "master/core/ConsoleHome.h"

#include "common/SystemErrorText.h"
#include "platform/ProcessLimits.h"
#include "platform/SharedStore.h"

#include <QFile>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::master {

namespace {

// The group a folder belongs to, by name: whom to join to use it.
QString groupOf(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return {};
    if (const group* entry = ::getgrgid(info.st_gid); entry && entry->gr_name)
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(info.st_gid);
}

} // namespace

ConsoleHome::ConsoleHome(QString home) : folder(std::move(home)) {}

ConsoleHome::~ConsoleHome() = default;

QString ConsoleHome::prepare()
{
    const std::string path = QFile::encodeName(folder).toStdString();
    if (!makePrivateFolder(path))
        return HomeUnusableMessage.arg(folder, QString::fromStdString(systemErrorText(errno)));
    if (::access(path.c_str(), R_OK | W_OK | X_OK) != 0) {
        const QString reason = QString::fromStdString(systemErrorText(errno));
        const std::optional<gid_t> group = sharedGroupOf(path);
        const QString hint = group ? QLatin1Char('\r') + JoinGroupHint.arg(groupOf(path)) : QString();
        return HomeUnusableMessage.arg(folder, reason) + hint;
    }
    if (const QString held = takeLock(path); !held.isEmpty())
        return held;
    // What an older version or a copy from a teacher's own folder left open is closed (or, in the
    // shared store, opened to the group) at every start.
    if (const std::optional<gid_t> group = sharedGroupOf(path)) {
        shared = true;
        keepNewFilesToGroup();
        keepTreeToGroup(path, *group);
    } else {
        keepNewFilesToOwner();
        keepTreeToOwner(path);
    }
    return {};
}

QString ConsoleHome::takeLock(const std::string& path)
{
    lock = std::make_unique<HomeLock>(path);
    if (lock->taken())
        return {};
    if (!lock->error().empty())
        return HomeUnusableMessage.arg(folder, QString::fromStdString(lock->error()));
    const QString user = lock->holderUser().empty() ? QStringLiteral("?") : QString::fromStdString(lock->holderUser());
    return ConsoleRunningMessage.arg(user).arg(lock->holderProcess());
}

} // namespace varnel::master
