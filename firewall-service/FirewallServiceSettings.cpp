#include "firewall-service/FirewallServiceSettings.h"

#include "common/IniFile.h"
#include "common/Ports.h"
#include "firewall-service/PolicyFile.h"

namespace varnel {

FirewallServiceSettings FirewallServiceSettings::load(const std::filesystem::path& home)
{
    const IniFile ini = IniFile::load(home / IniName);
    FirewallServiceSettings settings;
    settings.firewallPort = portFor(ini.readInteger("CONNECT", "SrvPort", DefaultBasePort), PortOffset::Firewall);
    const std::string localPath = ini.readString("LOCAL", "LocalPath", "");
    settings.dataFolder = localPath.empty() ? home : std::filesystem::path(localPath);
    return settings;
}

std::string FirewallServiceSettings::readBlockPort(const std::filesystem::path& home,
                                                   const std::function<void(const std::string&)>& log)
{
    const auto typed = IniFile::load(home / IniName).value("CONNECT", "BLOCKPORT");
    if (!typed)
        return PolicyFile::DefaultBlockPort;
    if (auto port = PolicyFile::checkedBlockPort(*typed))
        return *port;
    log("BLOCKPORT \"" + *typed + "\" is not a port number from 1 to 65535; port 80 is blocked instead.");
    return PolicyFile::DefaultBlockPort;
}

} // namespace varnel
