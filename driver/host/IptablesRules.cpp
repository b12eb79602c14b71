#include "driver/host/IptablesRules.h"

#include "driver/host/CommandRunner.h"

namespace varnel::pktwarden {

namespace {

constexpr int MaxCopies = 32; // removing stops here even if iptables keeps reporting success

} // namespace

IptablesRules::IptablesRules(std::string iptables, int queueNumber)
    : iptables_(std::move(iptables)), queueNumber_(queueNumber)
{
}

std::vector<std::string> IptablesRules::ruleSpec(const std::string& chain) const
{
    return {chain, "-m", "comment", "--comment", "PktWarden", "-j", "NFQUEUE", "--queue-num",
            std::to_string(queueNumber_), "--queue-bypass"};
}

int IptablesRules::iptables(const std::string& command, const std::string& chain, bool quiet) const
{
    std::vector<std::string> argv{iptables_, "-w", command};
    for (auto& part : ruleSpec(chain))
        argv.push_back(std::move(part));
    return CommandRunner::run(argv, quiet);
}

bool IptablesRules::removeAll(const std::string& chain) const
{
    for (int copy = 0; copy < MaxCopies; ++copy) {
        // -C tells whether a copy is left; only then is -D's failure a real one.
        if (iptables("-C", chain, true) != 0)
            return true;
        if (iptables("-D", chain, false) != 0)
            return false;
    }
    return false;
}

bool IptablesRules::install()
{
    if (!remove())
        return false;
    for (const char* chain : Chains) {
        if (iptables("-I", chain, false) != 0) {
            remove();
            return false;
        }
    }
    return true;
}

bool IptablesRules::remove()
{
    bool removed = true;
    for (const char* chain : Chains)
        removed = removeAll(chain) && removed;
    return removed;
}

} // namespace varnel::pktwarden
