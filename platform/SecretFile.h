#pragma once
// Files that hold secrets (passwords, FTP accounts): readable only by their owner, or, in a folder
// shared with a group (sharedGroupOf: the console's store of the teacher PC), by that group too,
// which may enter and change the folder anyway. A file that others could read or change is
// refused, so a secret never comes from a place it leaked to.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace varnel {

// Reads the file when no one but its owner (and the group its folder is shared with) has any
// access to it (mode 0600 or stricter; 0660 in a shared folder) and, when `owner` is given, it
// belongs to that user. Only a regular file with one name is read: a link, a FIFO or a second
// name of another file is refused. Throws std::runtime_error with the reason.
std::string readSecretFile(const std::filesystem::path& path, std::optional<uid_t> owner = std::nullopt);

// True when the file exists and someone outside its owner (and its folder's sharing group) may reach it.
bool secretFileIsOpen(const std::filesystem::path& path);

// The mode of a secret file written into `folder`: 0600, or 0660 in a folder shared with a group.
unsigned secretFileMode(const std::filesystem::path& folder);

// Replaces the file atomically with the mode secretFileMode gives for its folder.
void writeSecretFile(const std::filesystem::path& path, const std::string& content);

// Throws std::runtime_error unless the file is a plain file (not a link) that belongs to `owner`
// and no one else may change (no write permission for group or others). For what must come from
// that user only.
void requireOwnedFile(const std::filesystem::path& path, uid_t owner);

} // namespace varnel
