#pragma once
// The iptables and ip6tables rules that hand the packets the host sends or receives to our queue:
// a chain "PKTWARDEN", jumped to from the top of INPUT and OUTPUT, whose first rule lets the
// packets of an established TCP connection return unasked when the connection carries the
// accepted mark (which the hook sets on connections the policy accepted), and whose second rule
// queues every other packet. --queue-bypass lets packets through while no program listens on the
// queue, so a stopped host never cuts the PC off the network. IPv6 rules are left out on a kernel
// without IPv6.
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::pktwarden {

class IptablesRules {
public:
    // The conntrack mark bit of connections the policy in force accepted.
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
