#pragma once
// The per-packet snapshot that matching looks at. IPv4: the first 20 bytes of the IP header and
// up to 20 bytes of the transport header, exactly as they stand in the packet, zero where absent.
// IPv6: the two addresses and the protocol of the header behind the extension headers in place
// of the IPv4 header, the transport header as for IPv4.
#include <cstdint>
#include <cstring>

namespace varnel::pktwarden {

inline constexpr std::uint8_t ProtocolICMP = 1;
inline constexpr std::uint8_t ProtocolTCP = 6;
inline constexpr std::uint8_t ProtocolUDP = 17;
inline constexpr std::uint8_t ProtocolICMPv6 = 58;

inline constexpr std::size_t IpHeaderBytes = 20;
inline constexpr std::size_t Ipv6HeaderBytes = 40;
inline constexpr std::size_t Ipv6AddressBytes = 16;
inline constexpr std::size_t TransportBytes = 20;

struct FWPacketInfo {
    std::uint8_t ip[IpHeaderBytes];
    std::uint8_t transport[TransportBytes];
    // IPv6 packets only
    std::uint8_t isIpv6;
    std::uint8_t ipv6Protocol;
    std::uint16_t ipv6FragmentOffset;
    std::uint8_t ipv6Source[Ipv6AddressBytes];
    std::uint8_t ipv6Destination[Ipv6AddressBytes];

    std::uint8_t protocol() const { return isIpv6 ? ipv6Protocol : ip[9]; }
    // IPv4, network order.
    std::uint32_t sourceAddress() const { return load32(ip + 12); }
    std::uint32_t destinationAddress() const { return load32(ip + 16); }
    // Offset of a fragment; only the first fragment (offset 0) carries the transport header.
    std::uint16_t fragmentOffset() const
    {
        return isIpv6 ? ipv6FragmentOffset : static_cast<std::uint16_t>((ip[6] & 0x1F) << 8 | ip[7]);
    }
    // The ICMP list's protocol: ICMP for IPv4, ICMPv6 for IPv6.
    bool isIcmp() const { return protocol() == (isIpv6 ? ProtocolICMPv6 : ProtocolICMP); }

    // TCP and UDP, in host order.
    std::uint16_t sourcePort() const { return static_cast<std::uint16_t>(transport[0] << 8 | transport[1]); }
    std::uint16_t destinationPort() const { return static_cast<std::uint16_t>(transport[2] << 8 | transport[3]); }
    std::uint8_t tcpFlags() const { return transport[13]; }
    std::uint8_t icmpType() const { return transport[0]; }
    std::uint8_t icmpCode() const { return transport[1]; }

private:
    static std::uint32_t load32(const std::uint8_t* bytes)
    {
        std::uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};

} // namespace varnel::pktwarden
