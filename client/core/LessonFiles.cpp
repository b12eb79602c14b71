#include "client/core/LessonFiles.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "common/LessonRecord.h"
#include "common/PlainName.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varnel::client {

namespace {

QString plainPart(const std::string& recordText)
{
    return QString::fromStdString(plainName(cp1252ToUtf8(recordText)));
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens `path` for reading with no link followed in any of its parts. Kernels without openat2
// still refuse a link as the last part.
int openWithoutLinks(const QByteArray& path)
{
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

} // namespace

LessonFiles::LessonFiles(QString localPath, std::optional<uid_t> owner)
    : localPath_(std::move(localPath))
    , owner_(owner)
{
}

QString LessonFiles::folderOf(const LessonRecord& record) const
{
    QString folder = localPath_ + LessonFolderName + QLatin1Char('/');
    for (const auto row : {LessonRecord::SubjectArea, LessonRecord::Lesson, LessonRecord::Caption,
                           LessonRecord::DistributionIdent})
        folder += plainPart(record.text(row)) + QLatin1Char('/');
    return folder;
}

bool LessonFiles::createFolder(const QString& folder) const
{
    if (!QDir().mkpath(folder))
        return false;
    giveToOwner(folder);
    return true;
}

QString LessonFiles::documentName(const std::string& recordText, std::size_t prefixLength)
{
    const std::string name = recordText.size() > prefixLength ? recordText.substr(prefixLength) : std::string();
    return name.empty() ? QString() : plainPart(name);
}

bool LessonFiles::saveDocument(const QString& folder, const QString& name, const std::string& bytes, QString* error) const
{
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file name");
        return false;
    }
    const QString path = folder + name;
    try {
        writeFileAtomically(QFile::encodeName(path).toStdString(), bytes);
    } catch (const std::exception& failure) {
        if (error)
            *error = QString::fromStdString(failure.what());
        return false;
    }
    giveToOwner(path);
    return true;
}

bool LessonFiles::writeNoFile() const
{
    try {
        writeFileAtomically(QFile::encodeName(noFilePath()).toStdString(), NoFileText);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> LessonFiles::resultBytes(const QString& resultPath, std::size_t cap, QString* error) const
{
    struct stat entry {};
    const QByteArray encoded = QFile::encodeName(resultPath);
    const bool missing = !resultPath.startsWith(QLatin1Char('/')) || (::lstat(encoded.constData(), &entry) != 0 && errno == ENOENT);
    return readRegularFile(missing ? noFilePath() : resultPath, cap, error);
}

std::optional<std::string> LessonFiles::readRegularFile(const QString& path, std::size_t cap, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<std::string> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const int fd = openWithoutLinks(QFile::encodeName(path));
    if (fd < 0)
        return fail(path + QStringLiteral(": ") + systemError());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return fail(path + QStringLiteral(": ") + systemError());
    if (!S_ISREG(status.st_mode))
        return fail(path + QStringLiteral(": not a regular file"));
    if (static_cast<std::uint64_t>(status.st_size) > cap)
        return fail(path + QStringLiteral(": larger than %1 bytes").arg(cap));
    std::string bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(path + QStringLiteral(": ") + systemError());
        if (got == 0)
            return bytes;
        if (bytes.size() + static_cast<std::size_t>(got) > cap)
            return fail(path + QStringLiteral(": larger than %1 bytes").arg(cap));
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

void LessonFiles::giveToOwner(const QString& path) const
{
    // lchown never follows a link: at worst a link the pupil planted changes owner, to the pupil.
    if (owner_)
        (void)::lchown(QFile::encodeName(path).constData(), *owner_, static_cast<gid_t>(-1));
}

} // namespace varnel::client
