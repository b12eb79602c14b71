#include "driver/core/RuleMatcher.h"

#include "driver/core/ByteOrder.h"
#include "driver/core/DebugOutput.h"
#include "driver/core/LogPool.h"
#include "driver/core/PolicyStore.h"

namespace varnel::pktwarden {

namespace {

bool directionMatches(const FWRule& rule, std::uint32_t direction)
{
    return rule.direction == DirectionBoth || rule.direction == direction;
}

bool addressMatches(std::uint32_t ruleAddress, std::uint32_t mask, std::uint32_t packetAddress)
{
    return (ruleAddress & mask) == (packetAddress & mask);
}

bool portMatches(const FWPortRange& range, std::uint16_t port)
{
    const std::uint16_t low = networkToHost16(range.low);
    const std::uint16_t high = networkToHost16(range.high);
    if (low == 0)
        return true;
    if (high == 0)
        return port == low;
    return low <= port && port <= high;
}

// Rules hold IPv4 addresses: an IPv6 packet meets only a rule whose addresses are ANY (mask 0).
bool sourceMatches(const FWRule& rule, const FWPacketInfo& packet)
{
    return packet.isIpv6 ? rule.sourceMask == 0
                         : addressMatches(rule.sourceAddress, rule.sourceMask, packet.sourceAddress());
}

bool destinationMatches(const FWRule& rule, const FWPacketInfo& packet)
{
    return packet.isIpv6 ? rule.destinationMask == 0
                         : addressMatches(rule.destinationAddress, rule.destinationMask, packet.destinationAddress());
}

bool endpointsMatch(const FWRule& rule, std::uint32_t direction, const FWPacketInfo& packet)
{
    return directionMatches(rule, direction) && sourceMatches(rule, packet) && destinationMatches(rule, packet);
}

bool ruleMatches(const FWRule& rule, RuleKind kind, std::uint32_t direction, const FWPacketInfo& packet)
{
    switch (kind) {
    case RuleKindIP:
        return endpointsMatch(rule, direction, packet)
            && (!rule.ipProtocolGiven || rule.ipProtocol == packet.protocol());
    case RuleKindTCP:
        return directionMatches(rule, direction) && sourceMatches(rule, packet)
            && portMatches(rule.sourcePorts, packet.sourcePort()) && destinationMatches(rule, packet)
            && portMatches(rule.destinationPorts, packet.destinationPort())
            && (rule.flagsPresent == 0 || (packet.tcpFlags() & rule.flagsPresent) != 0)
            && (rule.flagsAbsent == 0 || (packet.tcpFlags() & rule.flagsAbsent) == 0);
    case RuleKindUDP:
        return directionMatches(rule, direction) && sourceMatches(rule, packet)
            && portMatches(rule.sourcePorts, packet.sourcePort()) && destinationMatches(rule, packet)
            && portMatches(rule.destinationPorts, packet.destinationPort());
    case RuleKindICMP:
        return endpointsMatch(rule, direction, packet)
            && (!rule.icmpTypeGiven || rule.icmpType == packet.icmpType())
            && (!rule.icmpCodeGiven || rule.icmpCode == packet.icmpCode());
    }
    return false;
}

// The TCP flags byte as F S R P A U C E, a letter per set bit and "-" per clear one.
void formatTcpFlags(std::uint8_t flags, char (&text)[9])
{
    static constexpr char letters[] = "FSRPAUCE";
    for (int bit = 0; bit < 8; ++bit)
        text[bit] = (flags & (1u << bit)) ? letters[bit] : '-';
    text[8] = '\0';
}

// An IPv6 address in its short text form: groups in lower-case hexadecimal without leading
// zeros, the longest run of two or more zero groups written "::".
void formatIpv6(const std::uint8_t* address, char (&text)[40])
{
    std::uint16_t groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<std::uint16_t>(address[2 * i] << 8 | address[2 * i + 1]);
    int bestStart = -1, bestLength = 1;
    for (int i = 0; i < 8;) {
        int run = 0;
        while (i + run < 8 && groups[i + run] == 0)
            ++run;
        if (run > bestLength) {
            bestStart = i;
            bestLength = run;
        }
        i += run > 0 ? run : 1;
    }
    static constexpr char digits[] = "0123456789abcdef";
    char* out = text;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            *out++ = ':';
            if (i == 0)
                *out++ = ':';
            i += bestLength - 1;
            continue;
        }
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = groups[i] >> shift & 0xF;
            if (digit != 0 || started || shift == 0) {
                *out++ = digits[digit];
                started = true;
            }
        }
        if (i < 7)
            *out++ = ':';
    }
    *out = '\0';
}

} // namespace

RuleMatcher::RuleMatcher(Kernel& kernel, PolicyStore& policies, LogPool& log)
    : kernel_(kernel), policies_(policies), log_(log)
{
}

std::uint32_t RuleMatcher::filterPacket(std::uint32_t direction, const FWPacketInfo* packet)
{
    FWPolicy* policy = policies_.acquire();
    if (!policy)
        return ActionPass;
    std::uint32_t answer = ActionPass;
    if (packet) {
        LockHolder holder(policy->lock);
        for (FWRuleSet* ruleSet = policy->firstRuleSet; ruleSet && answer == ActionPass; ruleSet = ruleSet->next)
            answer = filterRuleSet(*ruleSet, direction, *packet);
    }
    policies_.release(policy);
    return answer;
}

std::uint32_t RuleMatcher::filterRuleSet(FWRuleSet& ruleSet, std::uint32_t direction, const FWPacketInfo& packet)
{
    LockHolder holder(ruleSet.lock);
    if (filterList(ruleSet.lists[RuleKindIP - 1], RuleKindIP, direction, packet) == ActionDrop)
        return ActionDrop;
    // A later fragment carries no transport header: what stands there is payload.
    if (packet.fragmentOffset() != 0)
        return ActionPass;
    if (packet.isIcmp())
        return filterList(ruleSet.lists[RuleKindICMP - 1], RuleKindICMP, direction, packet);
    switch (packet.protocol()) {
    case ProtocolTCP: return filterList(ruleSet.lists[RuleKindTCP - 1], RuleKindTCP, direction, packet);
    case ProtocolUDP: return filterList(ruleSet.lists[RuleKindUDP - 1], RuleKindUDP, direction, packet);
    default:
        DebugOutput(kernel_).print("FWFilter", "Unsupported IP protocol.");
        return ActionPass;
    }
}

std::uint32_t RuleMatcher::filterList(const FWRuleList& list, RuleKind kind, std::uint32_t direction,
                                      const FWPacketInfo& packet)
{
    for (const FWRule* rule = list.first; rule; rule = rule->next) {
        if (!ruleMatches(*rule, kind, direction, packet))
            continue;
        if (rule->log)
            logMatch(*rule, kind, direction, packet);
        return rule->action;
    }
    return ActionPass;
}

void RuleMatcher::logMatch(const FWRule& rule, RuleKind kind, std::uint32_t direction, const FWPacketInfo& packet)
{
    const char* action = rule.action == ActionPass ? "PASS" : "DROP";
    const int line = static_cast<int>(rule.line);
    const char* way = direction == DirectionIn ? "IN" : "OUT";
    if (packet.isIpv6) {
        logIpv6Match(action, line, way, kind, packet);
        return;
    }
    const std::uint8_t* s = packet.ip + 12;
    const std::uint8_t* d = packet.ip + 16;
    switch (kind) {
    case RuleKindIP:
        log_.post("%s|%d|IP|%s|%d.%d.%d.%d|%d.%d.%d.%d|%d|", action, line, way, s[0], s[1], s[2], s[3], d[0], d[1],
                  d[2], d[3], packet.protocol());
        break;
    case RuleKindTCP: {
        char flags[9];
        formatTcpFlags(packet.tcpFlags(), flags);
        log_.post("%s|%d|TCP|%s|%d.%d.%d.%d:%d|%d.%d.%d.%d:%d|%s", action, line, way, s[0], s[1], s[2], s[3],
                  packet.sourcePort(), d[0], d[1], d[2], d[3], packet.destinationPort(), flags);
        break;
    }
    case RuleKindUDP:
        log_.post("%s|%d|UDP|%s|%d.%d.%d.%d:%d|%d.%d.%d.%d:%d", action, line, way, s[0], s[1], s[2], s[3],
                  packet.sourcePort(), d[0], d[1], d[2], d[3], packet.destinationPort());
        break;
    case RuleKindICMP:
        log_.post("%s|%d|ICMP|%s|%d.%d.%d.%d|%d.%d.%d.%d|%d.%d", action, line, way, s[0], s[1], s[2], s[3], d[0],
                  d[1], d[2], d[3], packet.icmpType(), packet.icmpCode());
        break;
    }
}

// The lines of the four lists for an IPv6 packet: the addresses in their text form, in brackets
// where a port follows.
void RuleMatcher::logIpv6Match(const char* action, int line, const char* way, RuleKind kind,
                               const FWPacketInfo& packet)
{
    char source[40];
    char destination[40];
    formatIpv6(packet.ipv6Source, source);
    formatIpv6(packet.ipv6Destination, destination);
    switch (kind) {
    case RuleKindIP:
        log_.post("%s|%d|IP|%s|%s|%s|%d|", action, line, way, source, destination, packet.protocol());
        break;
    case RuleKindTCP: {
        char flags[9];
        formatTcpFlags(packet.tcpFlags(), flags);
        log_.post("%s|%d|TCP|%s|[%s]:%d|[%s]:%d|%s", action, line, way, source, packet.sourcePort(), destination,
                  packet.destinationPort(), flags);
        break;
    }
    case RuleKindUDP:
        log_.post("%s|%d|UDP|%s|[%s]:%d|[%s]:%d", action, line, way, source, packet.sourcePort(), destination,
                  packet.destinationPort());
        break;
    case RuleKindICMP:
        log_.post("%s|%d|ICMP|%s|%s|%s|%d.%d", action, line, way, source, destination, packet.icmpType(),
                  packet.icmpCode());
        break;
    }
}

} // namespace varnel::pktwarden
