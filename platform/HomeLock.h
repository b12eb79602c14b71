#pragma once
// One program per home: a lock file in the home, held (flock) while the program runs, names who
// holds it (the Linux user and the process). A second start finds it held and learns its holder;
// the kernel drops the lock when the holder ends, also when it crashes, so a file left behind
// never keeps anyone out.
#include <filesystem>
#include <string>

namespace varnel {

class HomeLock {
public:
    // Tries to take the lock of `file` (made when missing, with the mode the umask leaves).
    explicit HomeLock(std::filesystem::path file);
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    bool taken() const { return fd_ >= 0; }
    // When another process holds it: its user's name (empty when the file does not tell).
    const std::string& holderUser() const { return holderUser_; }
    // When another process holds it: its process id (0 when the file does not tell).
    long holderProcess() const { return holderProcess_; }
    // When the file could not be opened or locked at all: why, in German; else empty.
    const std::string& error() const { return error_; }

    // The name of this process's user (its number where the system names none).
    static std::string currentUserName();

private:
    int fd_ = -1;
    std::string holderUser_;
    long holderProcess_ = 0;
    std::string error_;
};

} // namespace varnel
