#pragma once
// Opens a file for reading as another user would open it: a child process takes that user's
// uid, gid and supplementary groups, opens the file there and hands the descriptor back over a
// socket pair. The kernel decides every permission on the way, for the user, at the moment of
// opening, so no check can be raced and no capability of the agent (root) lends a hand. Links
// are refused in every part of the path, as the agent reads nothing through a link.
#include <optional>
#include <string>
#include <sys/types.h>

namespace varnel {

// An open descriptor, closed when it goes.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(other.release()) {}
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// `path` opened read-only (close-on-exec, non-blocking, no link followed) with the rights of
// user `uid` (its primary group and its groups from the system's user list), or, with no `uid`,
// with this process's own rights. When this process is not root, or `uid` is its own user, it
// opens the file itself. Returns an open file, or a closed one with `error` (errno) set.
OpenFile openForReadingAs(const std::string& path, std::optional<uid_t> uid, int& error);

} // namespace varnel
