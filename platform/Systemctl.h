#pragma once
// Runs systemctl, on the running system or, with a root folder, on the unit files below that
// folder (`--root`), which is how tests use it. The wait is bounded, so a hung bus never holds the
// caller for long.
#include <filesystem>
#include <string>
#include <vector>

namespace varnel {

// True when systemctl ended with 0; otherwise false with its output or the reason in `error`.
bool runSystemctl(const std::filesystem::path& root, const std::vector<std::string>& arguments, std::string& error);

} // namespace varnel
