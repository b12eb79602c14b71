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

ReplyFile::ReplyFile(QString target, QString folder) : targetPath(std::move(target)), partFolder(std::move(folder)) {}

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
    if (::fchmod(fd, 0644) != 0) {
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
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(targetPath).constData()) != 0) {
        const int renameErrno = errno;
        discard();
        errno = renameErrno;
        failWith("Cannot store", targetPath);
    }
    temporary.clear();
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
