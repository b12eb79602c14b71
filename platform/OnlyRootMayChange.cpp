#include "platform/OnlyRootMayChange.h"

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace varnel {

namespace {

// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

// Someone but root may write it: an owner may give himself the right at any time.
bool othersMayWrite(const struct stat& status)
{
    return status.st_uid != 0 || ((status.st_mode & S_IWGRP) && status.st_gid != 0) || (status.st_mode & S_IWOTH);
}

// Someone but root may rename or replace `entry` in `folder`.
bool othersMayReplace(const struct stat& folder, const struct stat& entry)
{
    if (folder.st_uid != 0 || ((folder.st_mode & S_IWGRP) && folder.st_gid != 0))
        return true;
    if (!(folder.st_mode & S_IWOTH))
        return false;
    // A sticky folder (/tmp) lets only the owners of the folder and of the entry move it.
    return !(folder.st_mode & S_ISVTX) || entry.st_uid != 0;
}

std::string linkTarget(const fs::path& link)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(length));
    return target;
}

bool othersMayChange(const fs::path& path, int links)
{
    if (!path.is_absolute() || links > MaxLinks)
        return true;
    fs::path current = "/"; // always a real folder: no link in it
    struct stat folder {};
    if (::stat("/", &folder) != 0 || othersMayWrite(folder))
        return true;
    struct stat entry = folder;
    for (auto part = std::next(path.begin()); part != path.end(); ++part) {
        if (part->empty() || *part == ".")
            continue;
        if (*part == "..") {
            current = current.parent_path();
            if (::stat(current.c_str(), &folder) != 0)
                return true;
            entry = folder;
            continue;
        }
        const fs::path next = current / *part;
        if (::lstat(next.c_str(), &entry) != 0 || othersMayReplace(folder, entry))
            return true;
        if (S_ISLNK(entry.st_mode)) {
            const fs::path target = linkTarget(next);
            if (target.empty() || othersMayChange(target.is_absolute() ? target : current / target, links + 1))
                return true;
            std::error_code error;
            current = fs::canonical(next, error);
            if (error || ::stat(current.c_str(), &entry) != 0)
                return true;
        } else {
            current = next;
        }
        folder = entry;
    }
    return othersMayWrite(entry);
}

} // namespace

bool onlyRootMayChange(const fs::path& path)
{
    return !othersMayChange(path, 0);
}

} // namespace varnel
