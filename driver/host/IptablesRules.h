#pragma once
// The iptables and ip6tables rules that hand the packets the host sends or receives to our queue:
// a chain "PKTWARDEN", jumped to from the top of INPUT and OUTPUT. A packet that the hook sent
// back with the accepted bit in its packet mark is never queued again: it gives the bit to its
// connection's mark (when conntrack tracks it at all), loses it again and goes on through the
// hook's chain, so a packet is judged once per pass through the hook even where no connection can
// be marked (a bad checksum, an untracked packet). Any other packet goes to the chain
// "PKTWARDEN-ASK": a TCP packet of a connection with the accepted bit returns unasked, every other
// packet is queued. --queue-bypass lets packets through while no program listens on the queue, so
// a stopped host never cuts the PC off the network. IPv6 rules are left out on a kernel without
// IPv6.
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::pktwarden {

class IptablesRules {
public:
    // The bit of the packet mark and the conntrack mark for connections the policy in force
    // accepted (a bit that other users of marks leave alone: policy routing, container networks).
    static constexpr std::uint32_t AcceptedMark = 0x20000000;
    static constexpr const char* Chain = "PKTWARDEN";
    static constexpr const char* AskChain = "PKTWARDEN-ASK";

    IptablesRules(std::string iptables, std::string ip6tables, int queueNumber);

    // Installs the chain and the jumps in both families (after removing what an earlier run left);
    // on a failure, removes what it installed and returns false.
    bool install();
    // Removes the jumps and the chain; false when something could not be removed.
    bool remove();

    // The rules of the chain `Chain` and of `AskChain`, each as iptables arguments after "-A CHAIN".
    std::vector<std::vector<std::string>> chainRules() const;
    std::vector<std::vector<std::string>> askChainRules() const;

private:
    static constexpr const char* HookChains[] = {"INPUT", "OUTPUT"};

    std::vector<std::string> programs() const;
    bool installFor(const std::string& program) const;
    bool removeFor(const std::string& program) const;

    std::string iptables_;
    std::string ip6tables_;
    int queueNumber_;
};

} // namespace varnel::pktwarden
