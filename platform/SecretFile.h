#pragma once
// Files that hold secrets (passwords, FTP accounts): readable only by their owner. A file that
// others could read or change is refused, so a secret never comes from a place it leaked to.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace varnel {

// Reads the file when no one but its owner has any access to it (mode 0600 or stricter) and,
// when `owner` is given, it belongs to that user. Throws std::runtime_error with the reason.
std::string readSecretFile(const std::filesystem::path& path, std::optional<uid_t> owner = std::nullopt);

// Replaces the file atomically with mode 0600.
void writeSecretFile(const std::filesystem::path& path, const std::string& content);

// Throws std::runtime_error unless the file is a plain file (not a link) that belongs to `owner`
// and no one else may change (no write permission for group or others). For what must come from
// that user only.
void requireOwnedFile(const std::filesystem::path& path, uid_t owner);

} // namespace varnel
