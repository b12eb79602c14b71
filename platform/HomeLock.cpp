#include "platform/HomeLock.h"

#include "common/SystemErrorText.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace varnel {

namespace {

// More lines than any system holds locks; a longer table is read no further.
constexpr int MaxLockLines = 100000;

std::string userName(uid_t uid)
{
    if (const passwd* entry = ::getpwuid(uid); entry && entry->pw_name)
        return entry->pw_name;
    return std::to_string(uid);
}

// The process that holds a flock on the file `info` describes: a line of /proc/locks such as
// "3: FLOCK  ADVISORY  WRITE 4711 00:2d:1234 0 EOF" (device numbers in hexadecimal); lines
// beginning "->" are waiters. A line for the same inode on another device counts only when no
// line names the device too (an overlay shows its own device in stat, the lower one here).
long flockHolder(const struct stat& info)
{
    std::ifstream table("/proc/locks");
    long sameInode = 0;
    std::string line;
    for (int read = 0; read < MaxLockLines && std::getline(table, line); ++read) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, device;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK" || !(fields >> advisory >> mode >> pid >> device))
            continue;
        unsigned deviceMajor = 0, deviceMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &deviceMajor, &deviceMinor, &inode) != 3 || inode != info.st_ino)
            continue;
        if (deviceMajor == major(info.st_dev) && deviceMinor == minor(info.st_dev))
            return pid;
        if (sameInode == 0)
            sameInode = pid;
    }
    return sameInode;
}

} // namespace

std::string HomeLock::currentUserName() { return userName(::geteuid()); }

long HomeLock::holderOf(const std::filesystem::path& folder)
{
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 ? flockHolder(info) : 0;
}

HomeLock::HomeLock(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error_ = systemErrorText(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return;
    }
    if (errno != EWOULDBLOCK) {
        error_ = systemErrorText(errno);
    } else {
        struct stat info {};
        if (::fstat(fd, &info) == 0)
            holderProcess_ = flockHolder(info);
        // The owner of the process's /proc folder is the user it runs as.
        struct stat process {};
        const std::string processFolder = "/proc/" + std::to_string(holderProcess_);
        if (holderProcess_ > 0 && ::stat(processFolder.c_str(), &process) == 0)
            holderUser_ = userName(process.st_uid);
    }
    ::close(fd);
}

HomeLock::~HomeLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace varnel
