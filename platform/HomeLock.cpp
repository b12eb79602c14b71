#include "platform/HomeLock.h"

#include "common/SystemErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace varnel {

namespace {

constexpr std::size_t HolderTextLimit = 256;

// The holder's line, "<user> <pid>", as the holder wrote it.
void readHolder(int fd, std::string& user, long& process)
{
    char text[HolderTextLimit] = {};
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    if (length <= 0)
        return;
    std::istringstream line(std::string(text, std::size_t(length)));
    line >> user >> process;
}

} // namespace

std::string HomeLock::currentUserName()
{
    const uid_t uid = ::geteuid();
    if (const passwd* entry = ::getpwuid(uid); entry && entry->pw_name)
        return entry->pw_name;
    return std::to_string(uid);
}

HomeLock::HomeLock(std::filesystem::path file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error_ = systemErrorText(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            readHolder(fd, holderUser_, holderProcess_);
        else
            error_ = systemErrorText(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
    const std::string holder = currentUserName() + " " + std::to_string(::getpid()) + "\n";
    // Held all the same when this fails; a second start then cannot learn who holds it.
    if (::ftruncate(fd_, 0) == 0)
        (void)!::pwrite(fd_, holder.data(), holder.size(), 0);
}

HomeLock::~HomeLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace varnel
