#include "common/AtomicFile.h"

#include "common/SystemErrorText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdexcept>
#include <unistd.h>

namespace varnel {

namespace {

// The message names the file and says, in German, what the system reported: it reaches windows.
[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& path)
{
    throw std::runtime_error("Die Datei \"" + path.string() + "\" " + what + ": " + systemErrorText(errno));
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode)
{
    std::string temporary = path.string() + ".XXXXXX";
    // mkstemp creates the file exclusively (O_EXCL), so a link planted under that name is never followed.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        failWith("kann nicht angelegt werden (vorläufige Datei)", path);
    const bool complete = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!complete) {
        ::unlink(temporary.c_str());
        errno = savedErrno;
        failWith("kann nicht geschrieben werden", path);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        errno = renameErrno;
        failWith("kann nicht ersetzt werden", path);
    }
}

std::string readWholeFile(const std::filesystem::path& path)
{
    FileReader file(path);
    std::string bytes;
    // Room for the whole file at once: growing by doubling would hold the old and the new
    // buffer together, about twice a large file.
    if (const auto size = file.regularSize())
        bytes.reserve(*size);
    char buffer[65536];
    while (const std::size_t got = file.read(buffer, sizeof buffer))
        bytes.append(buffer, got);
    return bytes;
}

FileReader::FileReader(const std::filesystem::path& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (fd_ < 0)
        failWith("kann nicht geöffnet werden", path_);
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode))
        regularSize_ = static_cast<std::size_t>(status.st_size);
}

FileReader::~FileReader()
{
    ::close(fd_);
}

std::size_t FileReader::read(char* into, std::size_t room)
{
    for (;;) {
        const ssize_t got = ::read(fd_, into, room);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            failWith("kann nicht gelesen werden", path_);
    }
}

} // namespace varnel
