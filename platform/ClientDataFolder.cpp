#include "platform/ClientDataFolder.h"

namespace varnel {

std::string clientDataFolder(const std::string& configured, const std::filesystem::path& programFolder)
{
    std::string folder = (programFolder / (configured.empty() ? std::string("data") : configured)).string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace varnel
