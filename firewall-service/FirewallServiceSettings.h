#pragma once
// What the firewall service reads from "VarnelClient.ini" in its program folder: the port it
// listens on, the data folder for the policy file, and the block port (read again for every
// command, so a change takes effect without a restart).
#include <filesystem>
#include <functional>
#include <string>

namespace varnel::firewall {

struct FirewallServiceSettings {
    static constexpr int DefaultBasePort = 57800;

    int firewallPort = DefaultBasePort + 10;
    std::filesystem::path dataFolder;

    // A missing file or key gives the default; the data folder is the agent's (`LOCALPATH`,
    // "data/" below the home folder when it is missing).
    static FirewallServiceSettings load(const std::filesystem::path& home);

    // `BLOCKPORT` of CONNECT, checked; "80" when it is missing, and "80" with a line to `log`
    // when it is not a port number.
    static std::string readBlockPort(const std::filesystem::path& home,
                                     const std::function<void(const std::string&)>& log);
};

} // namespace varnel::firewall
