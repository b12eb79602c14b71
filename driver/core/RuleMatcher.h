#pragma once
// Matching of one packet against the policy: rule sets in loading order, the IP list first and
// then the list of the packet's protocol, the first matching rule of a list decides for it, and
// the first rule set that drops ends the decision. Every matching rule with its log flag set
// posts one line to the log pool. IPv6 packets meet the rules whose addresses are ANY, the
// ICMP rules through their ICMPv6 type and code.
#include "driver/core/FWPacketInfo.h"
#include "driver/core/FWRule.h"

#include <cstdint>

namespace varnel::pktwarden {

class Kernel;
class LogPool;
class PolicyStore;
struct FWRuleList;
struct FWRuleSet;

class RuleMatcher {
public:
    RuleMatcher(Kernel& kernel, PolicyStore& policies, LogPool& log);

    // FWFilterPolicy: ActionDrop or ActionPass for a packet of `direction` (DirectionIn/Out).
    std::uint32_t filterPacket(std::uint32_t direction, const FWPacketInfo* packet);

private:
    std::uint32_t filterRuleSet(FWRuleSet& ruleSet, std::uint32_t direction, const FWPacketInfo& packet);
    std::uint32_t filterList(const FWRuleList& list, RuleKind kind, std::uint32_t direction,
                             const FWPacketInfo& packet);
    void logMatch(const FWRule& rule, RuleKind kind, std::uint32_t direction, const FWPacketInfo& packet);
    void logIpv6Match(const char* action, int line, const char* way, RuleKind kind, const FWPacketInfo& packet);

    Kernel& kernel_;
    PolicyStore& policies_;
    LogPool& log_;
};

} // namespace varnel::pktwarden
