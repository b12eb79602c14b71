#include "driver/core/FlowVerdict.h"

#include "driver/core/ByteOrder.h"
#include "driver/core/PolicyStore.h"

#include <vector>

namespace varnel::pktwarden {

namespace {

// What a rule asks of a TCP packet, with "any" written one way only.
struct TcpMatch {
    std::uint32_t direction;
    std::uint32_t sourceAddress, sourceMask, destinationAddress, destinationMask;
    std::uint16_t sourceLow, sourceHigh, destinationLow, destinationHigh; // host order; 0-0 any

    bool operator==(const TcpMatch&) const = default;

    TcpMatch mirrored() const
    {
        const std::uint32_t way = direction == DirectionIn ? DirectionOut
            : direction == DirectionOut                    ? DirectionIn
                                                           : DirectionBoth;
        return {way,       destinationAddress, destinationMask, sourceAddress, sourceMask,
                destinationLow, destinationHigh, sourceLow,       sourceHigh};
    }
};

// A port range as the low and high port it covers (0-0 for any port).
void normalise(const FWPortRange& range, std::uint16_t& low, std::uint16_t& high)
{
    low = networkToHost16(range.low);
    high = networkToHost16(range.high);
    if (low == 0)
        high = 0;
    else if (high == 0)
        high = low;
}

TcpMatch matchOf(const FWRule& rule, bool withPorts)
{
    TcpMatch match{rule.direction,
                   rule.sourceAddress & rule.sourceMask,
                   rule.sourceMask,
                   rule.destinationAddress & rule.destinationMask,
                   rule.destinationMask,
                   0, 0, 0, 0};
    if (withPorts) {
        normalise(rule.sourcePorts, match.sourceLow, match.sourceHigh);
        normalise(rule.destinationPorts, match.destinationLow, match.destinationHigh);
    }
    return match;
}

// Collects the TCP-relevant rules of one list; false when one of them is a PASS rule or tests flags.
bool collect(const FWRuleList& list, RuleKind kind, std::vector<TcpMatch>& matches)
{
    for (const FWRule* rule = list.first; rule; rule = rule->next) {
        if (kind == RuleKindIP && rule->ipProtocolGiven && rule->ipProtocol != 6)
            continue;
        if (rule->action != ActionDrop || rule->flagsPresent != 0 || rule->flagsAbsent != 0)
            return false;
        matches.push_back(matchOf(*rule, kind == RuleKindTCP));
    }
    return true;
}

} // namespace

bool tcpVerdictFollowsFirstPacket(FWPolicy& policy)
{
    std::vector<TcpMatch> matches;
    {
        LockHolder policyHolder(policy.lock);
        for (FWRuleSet* ruleSet = policy.firstRuleSet; ruleSet; ruleSet = ruleSet->next) {
            LockHolder setHolder(ruleSet->lock);
            if (!collect(ruleSet->lists[RuleKindIP - 1], RuleKindIP, matches)
                || !collect(ruleSet->lists[RuleKindTCP - 1], RuleKindTCP, matches))
                return false;
        }
    }
    for (const TcpMatch& match : matches) {
        bool mirrorFound = false;
        for (const TcpMatch& other : matches)
            mirrorFound = mirrorFound || other == match.mirrored();
        if (!mirrorFound)
            return false;
    }
    return true;
}

} // namespace varnel::pktwarden
