#include "platform/ChangeableByUser.h"

#include <algorithm>
#include <climits>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace varnel {

namespace {

// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

bool isUser(const UserRights& user, uid_t owner) { return user.uid != UserRights::Nobody && owner == user.uid; }

bool mayWrite(const struct stat& status, const UserRights& user)
{
    // An owner may give himself the right at any time.
    if (isUser(user, status.st_uid))
        return true;
    const bool inGroup = std::find(user.groups.begin(), user.groups.end(), status.st_gid) != user.groups.end();
    return ((status.st_mode & S_IWGRP) && inGroup) || (status.st_mode & S_IWOTH);
}

// The user may rename or replace `entry` in `folder`.
bool mayReplace(const struct stat& folder, const struct stat& entry, const UserRights& user)
{
    if (!mayWrite(folder, user))
        return false;
    // A sticky folder (/tmp) lets only the owners of the folder and of the entry move it.
    return !(folder.st_mode & S_ISVTX) || isUser(user, folder.st_uid) || isUser(user, entry.st_uid);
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

bool changeable(const fs::path& path, const UserRights& user, int links)
{
    if (!path.is_absolute() || links > MaxLinks)
        return true;
    fs::path current = "/"; // always a real folder: no link in it
    struct stat folder {};
    if (::stat("/", &folder) != 0 || mayWrite(folder, user))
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
        if (::lstat(next.c_str(), &entry) != 0 || mayReplace(folder, entry, user))
            return true;
        if (S_ISLNK(entry.st_mode)) {
            const fs::path target = linkTarget(next);
            if (target.empty() || changeable(target.is_absolute() ? target : current / target, user, links + 1))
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
    return mayWrite(entry, user);
}

} // namespace

UserRights UserRights::of(const std::string& userName, uid_t uid, gid_t gid)
{
    UserRights user;
    user.uid = uid;
    int count = 64;
    user.groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(userName.c_str(), gid, user.groups.data(), &count) < 0) {
        user.groups.resize(static_cast<std::size_t>(count));
        ::getgrouplist(userName.c_str(), gid, user.groups.data(), &count);
    }
    user.groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    if (std::find(user.groups.begin(), user.groups.end(), gid) == user.groups.end())
        user.groups.push_back(gid);
    return user;
}

bool changeableBy(const fs::path& path, const UserRights& user)
{
    return changeable(path, user, 0);
}

} // namespace varnel
