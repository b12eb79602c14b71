#pragma once
// The per-packet snapshot that matching looks at: the first 20 bytes of the IP header and up to
// 20 bytes of the transport header, exactly as they stand in the packet, zero where absent.
#include <cstdint>
#include <cstring>

namespace varnel::pktwarden {

inline constexpr std::uint8_t ProtocolICMP = 1;
inline constexpr std::uint8_t ProtocolTCP = 6;
inline constexpr std::uint8_t ProtocolUDP = 17;

inline constexpr std::size_t IpHeaderBytes = 20;
inline constexpr std::size_t TransportBytes = 20;

struct FWPacketInfo {
    std::uint8_t ip[IpHeaderBytes];
    std::uint8_t transport[TransportBytes];

    std::uint8_t protocol() const { return ip[9]; }
    std::uint32_t sourceAddress() const { return load32(ip + 12); }      // network order
    std::uint32_t destinationAddress() const { return load32(ip + 16); } // network order
    // Offset of a fragment; only the first fragment (offset 0) carries the transport header.
    std::uint16_t fragmentOffset() const { return static_cast<std::uint16_t>((ip[6] & 0x1F) << 8 | ip[7]); }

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
