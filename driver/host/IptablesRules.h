#pragma once
// The iptables rules that hand every IPv4 packet the host sends or receives to our queue.
// --queue-bypass lets packets through while no program listens on the queue, so a stopped
// host never cuts the PC off the network.
#include <string>
#include <vector>

namespace varnel::pktwarden {

class IptablesRules {
public:
    IptablesRules(std::string iptables, int queueNumber);

    // Inserts the rules at the top of INPUT and OUTPUT (after removing copies left by an
    // earlier run); on a failure, removes what it inserted and returns false.
    bool install();
    // Removes every copy of the rules; false when one could not be removed.
    bool remove();

    // The rule in `chain` as iptables arguments after the command word.
    std::vector<std::string> ruleSpec(const std::string& chain) const;

private:
    static constexpr const char* Chains[] = {"INPUT", "OUTPUT"};

    int iptables(const std::string& command, const std::string& chain, bool quiet) const;
    bool removeAll(const std::string& chain) const;

    std::string iptables_;
    int queueNumber_;
};

} // namespace varnel::pktwarden
