#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <filesystem>
#include <string>
#include <string_view>

namespace varnel {

// Writes `bytes` to a new temporary file beside `path`, flushes it and renames it over `path`,
// so a crash or a full disk leaves either the old file or the new one, never half of one.
// The temporary file never follows a symbolic link. Throws std::runtime_error on failure; the
// old file then stays as it was. `mode` gives the new file's permission bits (0600 for secrets).
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// Reads a whole file; throws std::runtime_error when it cannot be opened or read.
std::string readWholeFile(const std::filesystem::path& path);

} // namespace varnel
