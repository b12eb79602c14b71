#include "platform/SharedStore.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace varnel {

namespace {

// A folder of a shared home: its owner's and its group's, set-group-id so that what is made in
// it belongs to the group too.
constexpr mode_t SharedFolderMode = S_ISGID | S_IRWXU | S_IRWXG;
constexpr mode_t GroupAndOthersReadWrite = 066;
// Deeper trees than this are not the program's own: what lies deeper is left as it is.
constexpr int MaxDepth = 64;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string procName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An entry of a folder, opened without following a link; also one this user may not read.
Descriptor openEntry(int folder, const char* name) { return Descriptor(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC)); }

bool isSharedFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && (info.st_mode & S_ISGID) && (info.st_mode & S_IRWXG) == S_IRWXG
        && (info.st_mode & S_IRWXO) == 0;
}

// What this process changes: a real folder, or a regular file with no second name elsewhere,
// that its user owns. A link is its writer's choice of target and is never followed.
bool isOwnEntry(const struct stat& info)
{
    return info.st_uid == ::geteuid() && (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink == 1));
}

// The opened entry's mode. fchmod refuses a descriptor opened with O_PATH; its /proc name leads
// to the very file it was opened on, whatever its folder holds under that name by now.
bool setMode(int fd, mode_t mode) { return ::chmod(procName(fd).c_str(), mode) == 0; }

bool setGroup(int fd, gid_t group) { return ::fchownat(fd, "", static_cast<uid_t>(-1), group, AT_EMPTY_PATH) == 0; }

// Gives an entry this user owns to `group` and takes it from others; true when it needs nothing
// or was changed.
bool giveToGroup(int fd, const struct stat& info, gid_t group)
{
    if (!isOwnEntry(info))
        return true;
    mode_t wanted = (info.st_mode & 07777 & ~static_cast<mode_t>(S_IRWXO)) | S_IRGRP | S_IWGRP;
    if (S_ISDIR(info.st_mode))
        wanted |= SharedFolderMode;
    else if (info.st_mode & S_IXUSR)
        wanted |= S_IXGRP;
    bool complete = true;
    if (info.st_gid != group)
        complete = setGroup(fd, group);
    // A change of group may clear the set-group-id bit: the mode is set after it.
    if (complete && (wanted != (info.st_mode & 07777) || info.st_gid != group))
        complete = setMode(fd, wanted);
    return complete;
}

bool keepToOwner(int fd, const struct stat& info)
{
    if (!isOwnEntry(info) || (info.st_mode & GroupAndOthersReadWrite) == 0)
        return true;
    return setMode(fd, info.st_mode & 07777 & ~GroupAndOthersReadWrite);
}

struct Walk {
    // Changes one entry; true when it needed nothing or was changed.
    std::function<bool(int fd, const struct stat& info)> keep;
    // Whether to go below a folder.
    std::function<bool(const struct stat& info)> descend;
    std::function<bool(const fs::path&)> leaveAsItIs;
};

bool walkBelow(int folder, const fs::path& path, int depth, const Walk& walk)
{
    // The folder the descriptor was opened on, listed; never what its name holds by now.
    Descriptor listing(::open(procName(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return errno == EACCES; // another member's folder this user may not read holds nothing of his
    DIR* entries = ::fdopendir(listing.get());
    if (!entries)
        return false;
    listing.release();
    bool complete = true;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const fs::path entryPath = path / name;
        if (walk.leaveAsItIs && walk.leaveAsItIs(entryPath))
            continue;
        const Descriptor opened = openEntry(::dirfd(entries), name.c_str());
        struct stat info {};
        if (!opened || ::fstat(opened.get(), &info) != 0) {
            complete = complete && errno == ENOENT; // gone meanwhile: nothing to keep
            continue;
        }
        complete = walk.keep(opened.get(), info) && complete;
        if (S_ISDIR(info.st_mode) && depth < MaxDepth && walk.descend(info))
            complete = walkBelow(opened.get(), entryPath, depth + 1, walk) && complete;
    }
    ::closedir(entries);
    return complete;
}

bool walkTree(const fs::path& folder, const Walk& walk)
{
    const Descriptor root(::open(folder.c_str(), O_PATH | O_CLOEXEC));
    struct stat info {};
    if (!root || ::fstat(root.get(), &info) != 0)
        return errno == ENOENT;
    bool complete = walk.keep(root.get(), info);
    if (S_ISDIR(info.st_mode) && walk.descend(info))
        complete = walkBelow(root.get(), folder, 1, walk) && complete;
    return complete;
}

// Opens the folder of `file` and the file in it without following a link in its last part.
bool openInFolder(const fs::path& file, Descriptor& folder, struct stat& folderInfo, Descriptor& entry, struct stat& info)
{
    const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
    folder = Descriptor(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder || ::fstat(folder.get(), &folderInfo) != 0)
        return false;
    entry = openEntry(folder.get(), file.filename().c_str());
    return entry && ::fstat(entry.get(), &info) == 0;
}

// True (errno ELOOP) when a part of `path` inside a folder shared with a group is a link: any
// member may have put it there in place of a folder of the program's, to lead what it writes
// into a folder of his choice.
bool linkInSharedFolder(const fs::path& path)
{
    std::error_code error;
    fs::path at;
    for (const fs::path& part : fs::absolute(path, error)) {
        at /= part;
        struct stat info {};
        if (at.has_relative_path() && ::lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode)
            && sharedGroupOf(at.parent_path())) {
            errno = ELOOP;
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<gid_t> sharedGroupOf(const fs::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !isSharedFolder(info))
        return std::nullopt;
    return info.st_gid;
}

bool makePrivateFolder(const fs::path& folder)
{
    std::vector<fs::path> missing;
    std::error_code error;
    if (linkInSharedFolder(folder))
        return false;
    for (fs::path at = fs::absolute(folder, error); !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0) {
            if (errno != EEXIST)
                return false;
            continue;
        }
        if (!sharedGroupOf(it->parent_path()))
            continue;
        // The folder just made, opened without following a link another member may have put in
        // its place; only this user's own real folder is opened to the group.
        const Descriptor made(::open(it->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (made && ::fstat(made.get(), &info) == 0 && isOwnEntry(info))
            ::fchmod(made.get(), SharedFolderMode);
    }
    return !linkInSharedFolder(folder) && fs::is_directory(folder, error);
}

bool keepFileToOwner(const fs::path& file)
{
    Descriptor folder(-1), entry(-1);
    struct stat folderInfo {}, info {};
    if (!openInFolder(file, folder, folderInfo, entry, info))
        return errno == ENOENT;
    return keepToOwner(entry.get(), info);
}

bool keepFileToItsFolder(const fs::path& file)
{
    Descriptor folder(-1), entry(-1);
    struct stat folderInfo {}, info {};
    if (!openInFolder(file, folder, folderInfo, entry, info))
        return errno == ENOENT;
    if (!isSharedFolder(folderInfo))
        return keepToOwner(entry.get(), info);
    if (!S_ISREG(info.st_mode))
        return true; // a folder of this name is not the file's
    return giveToGroup(entry.get(), info, folderInfo.st_gid);
}

bool keepTreeToGroup(const fs::path& folder, gid_t group)
{
    return walkTree(folder, Walk{[group](int fd, const struct stat& info) { return giveToGroup(fd, info, group); },
                                 [](const struct stat&) { return true; }, {}});
}

bool keepTreeToOwner(const fs::path& folder, const std::function<bool(const fs::path&)>& leaveAsItIs)
{
    return walkTree(folder, Walk{&keepToOwner, [](const struct stat& info) { return isOwnEntry(info); }, leaveAsItIs});
}

} // namespace varnel
