#include "master/core/admin/OptionsDataEx.h"

#include "common/SystemErrorText.h"
#include "master/core/Logging.h"
#include "platform/FileNameResolver.h"
#include "platform/SharedStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace varnel::master::admin {

namespace {

QString joined(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
}

// The existing file of that name in its folder, ignoring case as Windows does; else the name.
QString resolved(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    return QFile::decodeName(
        resolveFileName(QFile::encodeName(info.path()).toStdString(), QFile::encodeName(info.fileName()).toStdString())
            .c_str());
}

QString existing(const QString& path)
{
    const QString found = resolved(path);
    return !found.isEmpty() && QFileInfo::exists(found) ? found : QString();
}

bool copyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

QString OptionsDataEx::safeName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    if (!safe.isEmpty() && safe.count(QLatin1Char('.')) == safe.size())
        safe.prepend(QLatin1Char('_'));
    return safe;
}

void OptionsDataEx::setUsername(const QString& name)
{
    username = storedName = name;
    makeFolders();
}

void OptionsDataEx::setDataPath(const QString& path)
{
    dataPath = path;
    makeFolders();
}

void OptionsDataEx::makeFolders() const
{
    if (dataPath.isEmpty())
        return;
    // In the teachers' store a member may have put a link in place of one: it is not followed.
    for (const QString& folder : {DefaultPath(), username.isEmpty() ? QString() : UserPath()}) {
        if (!folder.isEmpty() && !makePrivateFolder(QFile::encodeName(folder).toStdString()))
            qCWarning(masterLog) << "folder" << folder << "not made:" << systemErrorText(errno).c_str();
    }
}

QString OptionsDataEx::UserPath() const
{
    return joined(joined(dataPath, UserDataFolder), safeName(username));
}

QString OptionsDataEx::DefaultPath() const
{
    return joined(dataPath, DefaultFolder);
}

QString OptionsDataEx::userLayoutFile() const
{
    return resolved(joined(UserPath(), ModulName + safeName(storedName) + QStringLiteral(".dat")));
}

QString OptionsDataEx::defaultLayoutFile() const
{
    return resolved(joined(DefaultPath(), ModulName + DefaultUser + QStringLiteral(".dat")));
}

QString OptionsDataEx::shippedLayoutFile() const
{
    return resolved(joined(dataPath, ModulName + DefaultUser + QStringLiteral(".dat")));
}

QString OptionsDataEx::personalDefaultFile() const
{
    return resolved(joined(UserPath(), ModulName + DefaultUser + QStringLiteral(".dat")));
}

bool OptionsDataEx::prepareUserLayoutFile() const
{
    const QString user = userLayoutFile();
    if (user.isEmpty())
        return false;
    if (!existing(user).isEmpty())
        return true;
    makeFolders();
    if (const QString defaults = existing(defaultLayoutFile()); !defaults.isEmpty())
        return copyOver(defaults, user);
    if (const QString shipped = existing(shippedLayoutFile()); !shipped.isEmpty())
        return copyOver(shipped, defaultLayoutFile()) && copyOver(shipped, user);
    return false;
}

} // namespace varnel::master::admin
