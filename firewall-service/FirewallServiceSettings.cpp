#include "firewall-service/FirewallServiceSettings.h"

#include "common/ClientIni.h"
#include "common/IniFile.h"
#include "common/Ports.h"
#include "firewall-service/PolicyFile.h"

namespace varnel::firewall {

FirewallServiceSettings FirewallServiceSettings::load(const std::filesystem::path& home)
{
    const ClientIni shared = ClientIni::load(home / ClientIni::FileName, DefaultBasePort);
    FirewallServiceSettings settings;
    settings.firewallPort = portFor(shared.SrvPort, PortOffset::Firewall);
    // The agent's data folder, by the rule the agent and the launcher follow; a relative LOCALPATH
    // lies below the program folder, since a service's working folder is "/".
    settings.dataFolder = shared.dataFolder(home);
    return settings;
}

std::string FirewallServiceSettings::readBlockPort(const std::filesystem::path& home,
                                                   const std::function<void(const std::string&)>& log)
{
    const auto typed = IniFile::load(home / ClientIni::FileName).value("CONNECT", "BLOCKPORT");
    if (!typed)
        return PolicyFile::DefaultBlockPort;
    if (auto port = PolicyFile::checkedBlockPort(*typed))
        return *port;
    log("BLOCKPORT \"" + *typed + "\" is not a port number from 1 to 65535; port 80 is blocked instead.");
    return PolicyFile::DefaultBlockPort;
}

} // namespace varnel::firewall
