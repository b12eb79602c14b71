#include "platform/SecretFile.h"

#include "common/AtomicFile.h"
#include "platform/SharedStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace varnel {

namespace {

struct stat statOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error(path.string() + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error(path.string() + " is not a plain file");
    return info;
}

void requireOwner(const std::filesystem::path& path, const struct stat& info, std::optional<uid_t> owner)
{
    if (owner && info.st_uid != *owner)
        throw std::runtime_error(path.string() + " must belong to user " + std::to_string(*owner));
}

// The rights nobody but the owner may have on a secret file: the group's too, unless the file
// belongs to the group its folder is shared with.
mode_t forbiddenRights(const std::filesystem::path& path, const struct stat& info)
{
    const std::optional<gid_t> sharing = sharedGroupOf(std::filesystem::absolute(path).parent_path());
    return sharing && *sharing == info.st_gid ? mode_t(S_IRWXO) : mode_t(S_IRWXG | S_IRWXO);
}

} // namespace

std::string readSecretFile(const std::filesystem::path& path, std::optional<uid_t> owner)
{
    // Read from the file that is checked, itself: a link put under the secret's name (by a
    // member of the store's group) would make a private file of this user the secret.
    struct stat info {};
    std::string content = readPlainFile(path, info);
    requireOwner(path, info, owner);
    if ((info.st_mode & forbiddenRights(path, info)) != 0)
        throw std::runtime_error(path.string() + " must be readable by its owner only (chmod 600)");
    return content;
}

bool secretFileIsOpen(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & forbiddenRights(path, info)) != 0;
}

unsigned secretFileMode(const std::filesystem::path& folder)
{
    return sharedGroupOf(folder) ? 0660 : 0600;
}

void writeSecretFile(const std::filesystem::path& path, const std::string& content)
{
    writeFileAtomically(path, content, secretFileMode(std::filesystem::absolute(path).parent_path()));
}

void requireOwnedFile(const std::filesystem::path& path, uid_t owner)
{
    // A link's target is whatever the link's writer chose, whoever owns the target.
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        throw std::runtime_error(path.string() + " is a link, not a file of its own");
    const struct stat info = statOf(path);
    requireOwner(path, info, owner);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error(path.string() + " must not be writable by group or others");
}

} // namespace varnel
