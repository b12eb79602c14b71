#pragma once
// The iptables and ip6tables rules that hand the packets the host sends or receives to our queue:
// a chain "PKTWARDEN", jumped to from the top of INPUT and OUTPUT. A packet that the hook sent
// back with the accepted bit in its packet mark gives the bit to its connection's mark and loses
// it again; a TCP packet of a connection with the accepted bit returns unasked; every other
// packet is queued. --queue-bypass lets packets through while no program listens on the
// queue, so a stopped host never cuts the PC off the network. IPv6 rules are left out on a kernel
// without IPv6.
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

    IptablesRules(std::string iptables, std::string ip6tables, int queueNumber);

    // Installs the chain and the jumps in both families (after removing what an earlier run left);
    // on a failure, removes what it installed and returns false.
    bool install();
    // Removes the jumps and the chain; false when something could not be removed.
    bool remove();

    // The rules of the chain, each as iptables arguments after "-A PKTWARDEN".
    std::vector<std::vector<std::string>> chainRules() const;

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
