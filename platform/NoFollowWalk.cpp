#include "platform/NoFollowWalk.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace varnel {

namespace {

// Folders of a removal held open at once; the ones above are opened again through ".." when the
// removal comes back to them.
constexpr std::size_t MaxOpenLevels = 32;
// Entries a removal looks at before it gives up: only a tree that grows while it goes gets there.
constexpr std::uint64_t MaxRemovalSteps = std::uint64_t(100) * 1000 * 1000;

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
    auto operator<=>(const FileId&) const = default;
};

FileId idOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

bool isDot(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// A listing of the open folder `fd`, which it takes over (closed on failure too).
DIR* streamOf(int fd)
{
    DIR* stream = ::fdopendir(fd);
    if (!stream)
        ::close(fd);
    return stream;
}

// A stack of open listings, closed whatever way the walk ends.
struct OpenStreams {
    std::vector<DIR*> streams;
    ~OpenStreams()
    {
        for (DIR* stream : streams)
            if (stream)
                ::closedir(stream);
    }
};

} // namespace

int NoFollowWalk::openFolder(int parentFd, const char* name)
{
    int fd;
    do
        fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool NoFollowWalk::forEachEntry(int folderFd, const std::function<bool(int, const char*, const struct stat&)>& each)
{
    const int own = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = own < 0 ? nullptr : streamOf(own);
    if (!stream)
        return false;
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            whole = errno == 0;
            break;
        }
        if (isDot(entry->d_name))
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (!each(::dirfd(stream), entry->d_name, status)) {
            whole = false;
            break;
        }
    }
    ::closedir(stream);
    return whole;
}

NoFollowWalk::DiskUse NoFollowWalk::diskUse(int parentFd, const char* name, const Bounds& bounds)
{
    DiskUse use;
    const int top = openFolder(parentFd, name);
    if (top < 0) {
        use.whole = errno == ENOENT;
        return use;
    }
    struct stat status {};
    if (::fstat(top, &status) != 0) {
        ::close(top);
        return use;
    }
    use.bytes = std::uint64_t(status.st_blocks) * 512;
    OpenStreams open;
    if (DIR* stream = streamOf(top))
        open.streams.push_back(stream);
    else
        return use;
    std::set<FileId> severalNames;
    std::size_t entries = 0;
    bool whole = true;
    while (!open.streams.empty()) {
        DIR* stream = open.streams.back();
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            whole = whole && errno == 0;
            ::closedir(stream);
            open.streams.pop_back();
            continue;
        }
        if (isDot(entry->d_name))
            continue;
        if (++entries > bounds.maxEntries) {
            whole = false;
            break;
        }
        if (::fstatat(::dirfd(stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool folder = S_ISDIR(status.st_mode);
        if (folder || status.st_nlink <= 1 || severalNames.insert(idOf(status)).second)
            use.bytes += std::uint64_t(status.st_blocks) * 512;
        if (!folder)
            continue;
        if (open.streams.size() >= bounds.maxDepth) {
            whole = false;
            break;
        }
        const int child = openFolder(::dirfd(stream), entry->d_name);
        if (child < 0)
            continue; // swapped for something else meanwhile: counted as it was
        if (DIR* childStream = streamOf(child))
            open.streams.push_back(childStream);
        else
            whole = false;
    }
    use.whole = whole;
    return use;
}

bool NoFollowWalk::removeTree(int parentFd, const char* name)
{
    const int top = openFolder(parentFd, name);
    if (top < 0) {
        if (errno == ENOENT)
            return true;
        if (errno != ENOTDIR && errno != ELOOP)
            return false;
        return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT; // a file or a link: goes as it is
    }
    if (::geteuid() == 0) {
        // From now on only root reaches below it by path.
        if (::fchown(top, 0, 0) == 0)
            (void)::fchmod(top, 0700);
    }
    struct stat status {};
    if (::fstat(top, &status) != 0) {
        ::close(top);
        return false;
    }

    // One level per folder on the way down. `name` is the folder's name in the level above; it is
    // kept only while that level is open (past MaxOpenLevels the oldest are let go).
    struct Level {
        FileId id;
        std::string name;
        bool failed = false; // something in it stayed
    };
    std::vector<Level> levels;
    OpenStreams open; // open.streams[i] belongs to levels[i]; null when let go
    DIR* topStream = streamOf(top);
    if (!topStream)
        return false;
    levels.push_back({idOf(status), {}});
    open.streams.push_back(topStream);
    std::size_t firstOpen = 0;
    std::set<FileId> stuck; // folders that kept something: not entered again
    std::uint64_t steps = 0;
    bool whole = true;

    while (!levels.empty()) {
        DIR* stream = open.streams.back();
        const int fd = ::dirfd(stream);
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry) {
            if (isDot(entry->d_name))
                continue;
            if (++steps > MaxRemovalSteps) {
                whole = false;
                break;
            }
            // A file, a link or an empty folder goes at once; only a folder with something in it
            // is entered.
            if (entry->d_type != DT_DIR && (::unlinkat(fd, entry->d_name, 0) == 0 || errno == ENOENT))
                continue;
            if (entry->d_type != DT_DIR && errno != EISDIR) {
                levels.back().failed = true;
                continue;
            }
            if (::unlinkat(fd, entry->d_name, AT_REMOVEDIR) == 0 || errno == ENOENT)
                continue;
            if (errno != ENOTEMPTY && errno != EEXIST) {
                if (errno != ENOTDIR || (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT))
                    levels.back().failed = true;
                continue;
            }
            const int child = openFolder(fd, entry->d_name);
            struct stat childStatus {};
            if (child < 0 || ::fstat(child, &childStatus) != 0 || stuck.count(idOf(childStatus))) {
                if (child >= 0)
                    ::close(child);
                levels.back().failed = true;
                continue;
            }
            DIR* childStream = streamOf(child);
            if (!childStream) {
                levels.back().failed = true;
                continue;
            }
            if (levels.size() - firstOpen >= MaxOpenLevels) {
                ::closedir(open.streams[firstOpen]);
                open.streams[firstOpen] = nullptr;
                ++firstOpen;
                std::string().swap(levels[firstOpen].name); // its folder above is let go: found again by listing
            }
            levels.push_back({idOf(childStatus), entry->d_name});
            open.streams.push_back(childStream);
            continue;
        }
        if (errno != 0)
            levels.back().failed = true;

        // This folder is empty, or holds only what stayed: back to the folder above.
        const Level done = std::move(levels.back());
        DIR* doneStream = open.streams.back();
        levels.pop_back();
        open.streams.pop_back();
        if (levels.empty()) {
            ::closedir(doneStream);
            whole = whole && !done.failed;
            break;
        }
        if (done.failed) {
            stuck.insert(done.id);
            levels.back().failed = true;
        }
        if (open.streams.back()) {
            if (!done.failed && ::unlinkat(::dirfd(open.streams.back()), done.name.c_str(), AT_REMOVEDIR) != 0
                && errno != ENOENT) {
                stuck.insert(done.id);
                levels.back().failed = true;
            }
            ::closedir(doneStream);
            continue;
        }
        // The folder above was let go: opened again through "..", as long as that is still it (a
        // folder moved elsewhere meanwhile ends the removal here). Its new listing meets the
        // emptied folder again and removes it then.
        int up;
        do
            up = ::openat(::dirfd(doneStream), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (up < 0 && errno == EINTR);
        ::closedir(doneStream);
        struct stat upStatus {};
        if (up < 0 || ::fstat(up, &upStatus) != 0 || !(idOf(upStatus) == levels.back().id)) {
            if (up >= 0)
                ::close(up);
            whole = false;
            break;
        }
        DIR* upStream = streamOf(up);
        if (!upStream) {
            whole = false;
            break;
        }
        open.streams.back() = upStream;
        firstOpen = levels.size() - 1;
    }
    if (!whole || !levels.empty())
        return false;
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

} // namespace varnel
