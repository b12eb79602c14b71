#pragma once
// One accepted rule-file line. Addresses, masks and ports are kept in network byte order, as
// they stand in the packet, so matching compares them without conversion.
#include <cstdint>

namespace varnel::pktwarden {

// The four rule lists; the values are the PROTOCOL keyword values of the grammar.
enum RuleKind : int { RuleKindIP = 1, RuleKindTCP = 2, RuleKindUDP = 3, RuleKindICMP = 4 };

inline constexpr std::uint32_t DirectionOut = 0;
inline constexpr std::uint32_t DirectionIn = 1;
inline constexpr std::uint32_t DirectionBoth = 2;

inline constexpr std::uint32_t ActionPass = 0;
inline constexpr std::uint32_t ActionDrop = 1;

struct FWPortRange {
    std::uint16_t low = 0;  // 0: any port
    std::uint16_t high = 0; // 0: exactly `low`, else low..high inclusive
};

struct FWRule {
    FWRule* next = nullptr;
    std::uint32_t line = 0;
    std::uint32_t direction = DirectionOut;
    std::uint32_t action = ActionPass;
    std::uint8_t log = 1;
    std::uint32_t sourceAddress = 0;
    std::uint32_t sourceMask = 0;
    std::uint32_t destinationAddress = 0;
    std::uint32_t destinationMask = 0;
    // IP rules
    std::uint8_t ipProtocol = 0;
    std::uint8_t ipProtocolGiven = 0;
    // TCP and UDP rules
    FWPortRange sourcePorts;
    FWPortRange destinationPorts;
    // TCP rules: the flags of which one must be present, and those that must be absent
    std::uint8_t flagsPresent = 0;
    std::uint8_t flagsAbsent = 0;
    // ICMP rules
    std::uint8_t icmpTypeGiven = 0;
    std::uint8_t icmpType = 0;
    std::uint8_t icmpCodeGiven = 0;
    std::uint8_t icmpCode = 0;
};

} // namespace varnel::pktwarden
