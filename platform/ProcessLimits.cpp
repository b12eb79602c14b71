#include "platform/ProcessLimits.h"

#include "common/ClientFiles.h"
#include "platform/PupilSession.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnel {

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
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    return std::filesystem::is_directory(folder, error);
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

void keepNewFilesToOwner()
{
    // What the programs this one starts for its user make keeps the user's usual mask.
    PupilSession::rememberUmask();
    ::umask(066);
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

} // namespace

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
