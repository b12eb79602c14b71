#include "platform/UserFileOpener.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace varnel {

namespace {

// Opens `path` with no link followed in any of its parts; kernels without openat2 still refuse
// a link as the last part. Async-signal-safe. Returns the descriptor or -1 with errno set.
int openWithoutLinks(const char* path)
{
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

struct Identity {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// The user's primary group and groups as the system's user list gives them; nothing for a uid
// that names no user.
std::optional<Identity> identityOf(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    Identity identity{uid, found->pw_gid, {}};
    int count = 32;
    identity.groups.resize(std::size_t(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, identity.groups.data(), &count) < 0) {
        identity.groups.resize(std::size_t(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, identity.groups.data(), &count) < 0)
            return std::nullopt;
    }
    identity.groups.resize(std::size_t(count));
    return identity;
}

// The child: becomes the user, opens the file and sends the descriptor, or the error number,
// over `channel`. Only async-signal-safe calls: the agent has threads.
[[noreturn]] void openInChild(const char* path, const Identity& user, int channel)
{
    int error = 0;
    int fd = -1;
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
        error = errno;
    else if (user.uid != 0 && ::setuid(0) == 0)
        error = EPERM; // the rights of root must be gone for good
    else if ((fd = openWithoutLinks(path)) < 0)
        error = errno;

    msghdr message{};
    iovec part{&error, sizeof error};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    const bool sent = ::sendmsg(channel, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof error);
    ::_exit(sent ? 0 : 1);
}

// Receives what the child sent: the descriptor, or a closed file with `error` set.
OpenFile receiveFromChild(int channel, int& error)
{
    int childError = EIO;
    msghdr message{};
    iovec part{&childError, sizeof childError};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do
        got = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    OpenFile file;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            file = OpenFile(fd);
        }
    }
    if (got != static_cast<ssize_t>(sizeof childError)) {
        error = EIO;
        return OpenFile();
    }
    if (!file.isOpen())
        error = childError != 0 ? childError : EIO;
    return file;
}

OpenFile openAsOtherUser(const std::string& path, const Identity& user, int& error)
{
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, channel) != 0) {
        error = errno;
        return OpenFile();
    }
    OpenFile parentEnd(channel[0]);
    OpenFile childEnd(channel[1]);
    const pid_t child = ::fork();
    if (child < 0) {
        error = errno;
        return OpenFile();
    }
    if (child == 0)
        openInChild(path.c_str(), user, childEnd.fd());
    childEnd = OpenFile();
    OpenFile file = receiveFromChild(parentEnd.fd(), error);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return file;
}

} // namespace

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

OpenFile::~OpenFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int OpenFile::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

OpenFile openForReadingAs(const std::string& path, std::optional<uid_t> uid, int& error)
{
    if (!uid || ::geteuid() != 0 || *uid == ::geteuid()) {
        const int fd = openWithoutLinks(path.c_str());
        if (fd < 0)
            error = errno;
        return OpenFile(fd);
    }
    const std::optional<Identity> user = identityOf(*uid);
    if (!user) {
        error = EACCES; // a uid without a user has no rights to lend
        return OpenFile();
    }
    return openAsOtherUser(path, *user, error);
}

} // namespace varnel
