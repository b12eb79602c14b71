#pragma once
// Walks below folders that a user may write (a pupil's lesson folder, say) without ever following
// a link: every folder is opened relative to the open folder above it with O_NOFOLLOW, so a folder
// swapped for a link meanwhile makes the open fail, and never leads the walk, or a removal as
// root, anywhere else. Nothing recurses: however deep the tree, the walk's own stack stays small
// and its open descriptors stay few. Runs on any thread but the agent's main thread: the user
// decides how long a walk below his folders takes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sys/stat.h>

namespace varnel {

class NoFollowWalk {
public:
    // How far a count goes before it gives up; a removal knows no such bound.
    struct Bounds {
        std::size_t maxEntries = 200000;
        std::size_t maxDepth = 128; // folders open at once while counting
    };

    struct DiskUse {
        std::uint64_t bytes = 0; // at least this much; all of it when `whole`
        bool whole = false;      // false: the count was cut short (too many entries, too deep, unreadable)
    };

    // Opens the folder `name` of the open folder `parentFd` for a walk (no link, no FIFO, no
    // device); -1 with errno when it is none.
    static int openFolder(int parentFd, const char* name);

    // Calls `each(folderFd, name, status)` for the entries of the open folder `folderFd` (left
    // open; "." and ".." skipped; the status not following a link) until it answers false.
    // False when the folder could not be read to its end.
    static bool forEachEntry(int folderFd, const std::function<bool(int, const char*, const struct stat&)>& each);

    // The disk space (allocated blocks, a file of several names once) of the folder `name` in
    // `parentFd` and everything below it. A missing folder holds nothing.
    static DiskUse diskUse(int parentFd, const char* name, const Bounds& bounds);
    static DiskUse diskUse(int parentFd, const char* name) { return diskUse(parentFd, name, Bounds{}); }

    // Removes `name` in the open folder `parentFd` with everything below it, however deep and
    // however many entries it holds. A link is removed as a link. The folder is first taken from
    // its owner (root's, mode 0700, when the caller is root), so nobody reaches into it by its
    // path while it goes. False when something stayed (then it may be tried again).
    static bool removeTree(int parentFd, const char* name);
};

} // namespace varnel
