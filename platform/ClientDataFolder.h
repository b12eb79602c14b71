#pragma once
// The pupil PC's data folder, key LOCALPATH of "VarnelClient.ini", as the agent, the launcher and
// the firewall service read it: a relative folder lies below the program's folder, a missing or
// empty one is "data" there; the result always ends with "/", so file names append directly.
#include <filesystem>
#include <string>

namespace varnel {

std::string clientDataFolder(const std::string& configured, const std::filesystem::path& programFolder);

} // namespace varnel
