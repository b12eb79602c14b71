#pragma once
// One program per home: the home folder itself, held (flock on the folder's own descriptor) while
// the program runs. A second start finds it held and learns its holder from the kernel's table
// of locks (/proc/locks) and the holder's process, never from a text anyone could write; the
// kernel drops the lock when the holder ends, also when it crashes. No file in the home stands
// for the lock: in a store shared by a group every member may remove or replace any file there,
// but only root can replace the folder.
#include <filesystem>
#include <string>

namespace varnel {

class HomeLock {
public:
    // Tries to take the lock of `folder`.
    explicit HomeLock(const std::filesystem::path& folder);
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    bool taken() const { return fd_ >= 0; }
    // When another process holds it: its user's name (empty when the system does not tell).
    const std::string& holderUser() const { return holderUser_; }
    // When another process holds it: its process id (0 when the system does not tell).
    long holderProcess() const { return holderProcess_; }
    // When the folder could not be opened or locked at all: why, in German; else empty.
    const std::string& error() const { return error_; }

    // The process that holds the lock of `folder`, as the kernel names it; 0 when none does (or
    // the folder cannot be examined).
    static long holderOf(const std::filesystem::path& folder);
    // The name of this process's user (its number where the system names none).
    static std::string currentUserName();

private:
    int fd_ = -1;
    std::string holderUser_;
    long holderProcess_ = 0;
    std::string error_;
};

} // namespace varnel
