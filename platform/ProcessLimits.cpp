#include "platform/ProcessLimits.h"

#include "common/ClientFiles.h"
#include "platform/PupilSession.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnel {

namespace {

// A folder of a shared home: its owner's and its group's, set-group-id so that what is made in
// it belongs to the group too.
constexpr mode_t SharedFolderMode = S_ISGID | S_IRWXU | S_IRWXG;

} // namespace

std::uint64_t raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

bool makePrivateFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path at = std::filesystem::absolute(folder, error);
         !at.empty() && !std::filesystem::exists(at, error); at = at.parent_path()) {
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
        if (sharedGroupOf(it->parent_path()))
            ::chmod(it->c_str(), SharedFolderMode);
    }
    return std::filesystem::is_directory(folder, error);
}

std::optional<gid_t> sharedGroupOf(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    if ((info.st_mode & S_ISGID) == 0 || (info.st_mode & S_IRWXG) != S_IRWXG || (info.st_mode & S_IRWXO) != 0)
        return std::nullopt;
    return info.st_gid;
}

bool keepFileToOwner(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return errno == ENOENT;
    if ((info.st_mode & 077) == 0)
        return true;
    return ::chmod(file.c_str(), info.st_mode & 0700) == 0;
}

bool keepFileToItsFolder(const std::filesystem::path& file)
{
    const std::optional<gid_t> group = sharedGroupOf(file.parent_path());
    if (!group)
        return keepFileToOwner(file);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return errno == ENOENT;
    const mode_t wanted = (info.st_mode & 07777 & ~static_cast<mode_t>(S_IRWXO)) | S_IRGRP | S_IWGRP;
    if (info.st_gid != *group && ::chown(file.c_str(), static_cast<uid_t>(-1), *group) != 0)
        return false;
    return wanted == (info.st_mode & 07777) || ::chmod(file.c_str(), wanted) == 0;
}

void keepNewFilesToOwner()
{
    // What the programs this one starts for its user make keeps the user's usual mask.
    PupilSession::rememberUmask();
    ::umask(066);
}

void keepNewFilesToGroup()
{
    // What the programs this one starts for its user make keeps the user's usual mask.
    PupilSession::rememberUmask();
    ::umask(007);
}

namespace {

constexpr mode_t GroupAndOthersReadWrite = 066;

// True when `path` needs nothing or its rights were taken; `descend` says whether to go below it.
bool keepEntryToOwner(const std::filesystem::path& path, bool& descend)
{
    struct stat info {};
    descend = false;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return true;
    descend = S_ISDIR(info.st_mode);
    if ((info.st_mode & GroupAndOthersReadWrite) == 0)
        return true;
    return ::chmod(path.c_str(), info.st_mode & 07777 & ~GroupAndOthersReadWrite) == 0;
}

// Gives an entry this user owns to `group` and takes it from others; true when it needs nothing or
// was changed.
bool giveEntryToGroup(const std::filesystem::path& path, gid_t group)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return true;
    bool complete = true;
    if (info.st_gid != group)
        complete = ::lchown(path.c_str(), static_cast<uid_t>(-1), group) == 0;
    mode_t wanted = (info.st_mode & 07777 & ~static_cast<mode_t>(S_IRWXO)) | S_IRGRP | S_IWGRP;
    if (S_ISDIR(info.st_mode))
        wanted |= SharedFolderMode;
    else if (info.st_mode & S_IXUSR)
        wanted |= S_IXGRP;
    // A change of group may clear the set-group-id bit: the mode is set after it.
    if (complete && (wanted != (info.st_mode & 07777) || info.st_gid != group))
        complete = ::chmod(path.c_str(), wanted) == 0;
    return complete;
}

} // namespace

bool keepTreeToGroup(const std::filesystem::path& folder, gid_t group)
{
    bool complete = giveEntryToGroup(folder, group);
    std::error_code error;
    auto it = std::filesystem::recursive_directory_iterator(folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (const auto end = std::filesystem::recursive_directory_iterator(); !error && it != end; it.increment(error))
        complete = giveEntryToGroup(it->path(), group) && complete;
    return complete && !error;
}

bool keepTreeToOwner(const std::filesystem::path& folder,
                     const std::function<bool(const std::filesystem::path&)>& leaveAsItIs)
{
    bool descend = false;
    bool complete = keepEntryToOwner(folder, descend);
    if (!descend)
        return complete;
    std::error_code error;
    auto it = std::filesystem::recursive_directory_iterator(folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (const auto end = std::filesystem::recursive_directory_iterator(); !error && it != end; it.increment(error)) {
        if (leaveAsItIs && leaveAsItIs(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        complete = keepEntryToOwner(it->path(), descend) && complete;
        if (!descend)
            it.disable_recursion_pending();
    }
    return complete && !error;
}

bool keepClientTreeToOwner(const std::filesystem::path& folder)
{
    return keepTreeToOwner(folder, [](const std::filesystem::path& entry) {
        return ClientFiles::isTrustAnchor(entry.filename().string());
    });
}

} // namespace varnel
