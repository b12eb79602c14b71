#include "master/core/net/ReplyFile.h"

#include "master/core/net/NetLogging.h"
#include "platform/SharedStore.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::master::net {

namespace {

// Written bytes are handed to the disk every this many, so the flush at the end waits for little
// and never holds up the main thread long.
constexpr std::size_t WriteBackStep = 4 * 1024 * 1024;

[[noreturn]] void failWith(const char* what, const QString& path)
{
    throw std::runtime_error(std::string(what) + " " + QFile::encodeName(path).toStdString() + ": " + std::strerror(errno));
}

} // namespace

ReplyFile::ReplyFile(QString target, QString folder) : ReplyFile(std::move(target), std::move(folder), Rules{}) {}

ReplyFile::ReplyFile(QString target, QString folder, Rules fileRules)
    : targetPath(std::move(target)), partFolder(std::move(folder)), rules(fileRules)
{
}

ReplyFile::~ReplyFile()
{
    discard();
}

void ReplyFile::begin()
{
    discard();
    if (!makePrivateFolder(QFile::encodeName(partFolder).toStdString())) // never through a link in the store
        failWith("Cannot make the folder", partFolder);
    QByteArray pattern = QFile::encodeName(QDir(partFolder).filePath(QStringLiteral("reply.XXXXXX")));
    // mkstemp creates the file exclusively (O_EXCL), so a link planted under that name is never followed.
    fd = ::mkstemp(pattern.data());
    if (fd < 0)
        failWith("Cannot create a temporary file in", partFolder);
    temporary = QFile::decodeName(pattern);
    size = 0;
    if (::fchmod(fd, mode_t(rules.mode & 07777)) != 0) {
        const int saved = errno;
        const QString name = temporary;
        discard();
        errno = saved;
        failWith("Cannot set the mode of", name);
    }
}

void ReplyFile::write(std::string_view bytes)
{
    if (fd < 0)
        throw std::runtime_error("a reply file written before it was begun");
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR)
                continue;
            failWith("Cannot write", temporary);
        }
        bytes.remove_prefix(std::size_t(done));
        const std::size_t before = size;
        size += std::size_t(done);
        if (before / WriteBackStep != size / WriteBackStep) {
            const std::size_t step = size / WriteBackStep * WriteBackStep;
            ::sync_file_range(fd, off64_t(step - WriteBackStep), off64_t(WriteBackStep), SYNC_FILE_RANGE_WRITE);
        }
    }
}

void ReplyFile::complete()
{
    if (fd < 0)
        throw std::runtime_error("a reply file completed before it was begun");
    const bool flushed = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    fd = -1;
    if (!flushed) {
        const QString name = temporary;
        discard();
        errno = saved;
        failWith("Cannot write", name);
    }
    const bool stored = rules.keepExisting
        ? storeBeside()
        : std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(targetPath).constData()) == 0;
    if (!stored) {
        const int renameErrno = errno;
        discard();
        errno = renameErrno;
        failWith("Cannot store", targetPath);
    }
    temporary.clear();
}

QString ReplyFile::numberedName(const QString& path, int n)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot that begins the name or lies in a folder's name starts no extension.
    const qsizetype split = dot > slash + 1 ? dot : path.size();
    return path.left(split) + QStringLiteral(" (%1)").arg(n) + path.mid(split);
}

bool ReplyFile::storeBeside()
{
    // Bounded, so a folder somebody filled with numbered names cannot keep the loop going.
    constexpr int MaxNumber = 10000;
    const QByteArray from = QFile::encodeName(temporary);
    for (int n = 1; n <= MaxNumber; ++n) {
        const QString candidate = n == 1 ? targetPath : numberedName(targetPath, n);
        const QByteArray to = QFile::encodeName(candidate);
        // Never over a file that is there, also when one appears meanwhile.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            targetPath = candidate;
            return true;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without that rename: a hard link fails as well on an existing name.
            if (::link(from.constData(), to.constData()) == 0) {
                ::unlink(from.constData());
                targetPath = candidate;
                return true;
            }
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

void ReplyFile::discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.isEmpty()) {
        ::unlink(QFile::encodeName(temporary).constData());
        temporary.clear();
    }
}

void ReplyFile::clearPartFolder(const QString& folder)
{
    QDir parts(folder);
    for (const QString& name : parts.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!parts.remove(name))
            qCWarning(netLog) << "a temporary file of an earlier run cannot be removed:" << parts.filePath(name);
    }
}

} // namespace varnel::master::net
