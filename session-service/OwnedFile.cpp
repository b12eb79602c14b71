#include "session-service/OwnedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::session {

bool readCapped(int fd, std::size_t cap, std::string& bytes)
{
    char buffer[8192];
    while (bytes.size() <= cap) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    errno = EFBIG;
    return false;
}

std::optional<std::string> readOwnedFile(const std::string& path, uid_t owner, std::size_t cap, int& error)
{
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    struct stat status {};
    std::string bytes;
    bool read = ::fstat(fd, &status) == 0;
    if (read && (!S_ISREG(status.st_mode) || status.st_uid != owner)) {
        errno = EPERM;
        read = false;
    }
    read = read && readCapped(fd, cap, bytes);
    error = read ? 0 : errno;
    ::close(fd);
    if (!read)
        return std::nullopt;
    return bytes;
}

} // namespace varnel::session
