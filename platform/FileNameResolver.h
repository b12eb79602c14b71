#pragma once
// Finds a file the way Windows does: a name that differs only in case names the same file.
#include <filesystem>

namespace varnel {

// Returns the existing entry of `folder` whose name equals `name` without regard to ASCII case;
// an exact match wins. Without one, returns folder / name unchanged, so callers can create it.
std::filesystem::path resolveFileName(const std::filesystem::path& folder, const std::string& name);

} // namespace varnel
