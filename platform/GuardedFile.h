#pragma once
// Reads a file that a pupil may have planted, or may swap while it is read: anything below his
// home or his lesson folder, in a folder he can write, or at a path a lesson names; and the files
// of the system's own (the agent's stored profile, a process's /proc files) by the same rules.
// Root's programs run it, so such a file is never opened the plain way:
// - it is opened without blocking (a FIFO or device put in its place gives an error, never a
//   hang), close-on-exec, and without following links: no link in any part of the path, or,
//   for system files whose folders hold links of their own (icon themes), only links that root
//   owns, so no link the pupil made is followed, in the last part or in a folder above it;
// - it must be a regular file of at most `cap` bytes (and, where asked, of a given owner), checked
//   on the open descriptor, so no swap between a check and the open can slip past;
// - it is opened (every part of the path) and read within a deadline; a call a signal
//   interrupts is made again.
// With `asUser`, a child process with that user's rights (uid, gid, groups) opens and reads the
// file and streams its bytes over a pipe: the kernel decides every permission for that user, at
// the moment of opening. The child holds no descriptor but its pipe. The user may stop or slow
// that child: it is killed at the deadline and the read fails. The caller's thread waits for it up to the deadline, so the agent's main thread
// never reads with `asUser`.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace varnel {

// Which links a guarded read follows.
enum class LinkRule {
    None,        // no link in any part of the path
    OwnedByRoot, // only links owned by root (the system's own); a link of anyone else is refused
};

struct GuardedRead {
    static constexpr std::chrono::milliseconds DefaultDeadline{3000};

    std::size_t cap = std::size_t(1) << 20; // the largest file taken
    LinkRule links = LinkRule::None;
    // The user the file must belong to; none: anybody's.
    std::optional<uid_t> owner;
    // Read with this user's rights in a child of that user; none: with this process's own rights
    // (also when this process is not root, or is that user already).
    std::optional<uid_t> asUser;
    std::chrono::milliseconds deadline = DefaultDeadline;
};

// The bytes of a guarded read, or why there are none.
struct GuardedBytes {
    std::optional<std::string> bytes;
    std::string error;  // empty when `bytes` holds the file
    int errorNumber = 0; // the system's error number where one caused the failure (ENOENT, EACCES...)

    explicit operator bool() const { return bytes.has_value(); }
};

// Reads `path` as `how` says. Any thread.
GuardedBytes readGuardedFile(const std::string& path, const GuardedRead& how);

} // namespace varnel
