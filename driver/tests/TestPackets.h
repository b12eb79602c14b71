#pragma once
// IPv4 and IPv6 packets for the core's tests, built byte by byte as they stand on the wire.
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::pktwarden::test {

inline std::vector<std::uint8_t> ipv4Address(const std::string& dotted)
{
    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = dotted.find('.', start);
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(dotted.substr(start, dot - start))));
        start = dot + 1;
    }
    return bytes;
}

// An IP header of 20 bytes followed by `transport`.
inline std::vector<std::uint8_t> ipPacket(std::uint8_t protocol, const std::string& source, const std::string& destination,
                                          const std::vector<std::uint8_t>& transport, std::uint16_t fragmentField = 0)
{
    std::vector<std::uint8_t> packet(20, 0);
    packet[0] = 0x45;
    const auto total = static_cast<std::uint16_t>(20 + transport.size());
    packet[2] = static_cast<std::uint8_t>(total >> 8);
    packet[3] = static_cast<std::uint8_t>(total);
    packet[6] = static_cast<std::uint8_t>(fragmentField >> 8);
    packet[7] = static_cast<std::uint8_t>(fragmentField);
    packet[8] = 64;
    packet[9] = protocol;
    const auto s = ipv4Address(source);
    const auto d = ipv4Address(destination);
    std::copy(s.begin(), s.end(), packet.begin() + 12);
    std::copy(d.begin(), d.end(), packet.begin() + 16);
    packet.insert(packet.end(), transport.begin(), transport.end());
    return packet;
}

inline std::vector<std::uint8_t> portsHeader(std::uint16_t sourcePort, std::uint16_t destinationPort, std::size_t size)
{
    std::vector<std::uint8_t> header(size, 0);
    header[0] = static_cast<std::uint8_t>(sourcePort >> 8);
    header[1] = static_cast<std::uint8_t>(sourcePort);
    header[2] = static_cast<std::uint8_t>(destinationPort >> 8);
    header[3] = static_cast<std::uint8_t>(destinationPort);
    return header;
}

inline constexpr std::uint8_t FlagFIN = 0x01, FlagSYN = 0x02, FlagRST = 0x04, FlagACK = 0x10;

inline std::vector<std::uint8_t> tcpPacket(const std::string& source, std::uint16_t sourcePort,
                                           const std::string& destination, std::uint16_t destinationPort,
                                           std::uint8_t flags = FlagSYN)
{
    auto tcp = portsHeader(sourcePort, destinationPort, 20);
    tcp[12] = 0x50;
    tcp[13] = flags;
    return ipPacket(6, source, destination, tcp);
}

inline std::vector<std::uint8_t> udpPacket(const std::string& source, std::uint16_t sourcePort,
                                           const std::string& destination, std::uint16_t destinationPort)
{
    return ipPacket(17, source, destination, portsHeader(sourcePort, destinationPort, 8));
}

inline std::vector<std::uint8_t> icmpPacket(const std::string& source, const std::string& destination,
                                            std::uint8_t type, std::uint8_t code)
{
    return ipPacket(1, source, destination, {type, code, 0, 0, 0, 0, 0, 0});
}

// The address fd00::<host> (host 1 to 255), as 16 bytes.
inline std::vector<std::uint8_t> ipv6Address(std::uint8_t host)
{
    std::vector<std::uint8_t> bytes(16, 0);
    bytes[0] = 0xFD;
    bytes[15] = host;
    return bytes;
}

// An IPv6 header from fd00::<source> to fd00::<destination>, then `extensions` (already chained
// by their first bytes, the last one naming `protocol`), then `transport`.
inline std::vector<std::uint8_t> ipv6Packet(std::uint8_t protocol, std::uint8_t source, std::uint8_t destination,
                                            const std::vector<std::uint8_t>& transport,
                                            std::uint8_t firstNext = 0xFF,
                                            const std::vector<std::uint8_t>& extensions = {})
{
    std::vector<std::uint8_t> packet(40, 0);
    packet[0] = 0x60;
    const auto payload = static_cast<std::uint16_t>(extensions.size() + transport.size());
    packet[4] = static_cast<std::uint8_t>(payload >> 8);
    packet[5] = static_cast<std::uint8_t>(payload);
    packet[6] = firstNext == 0xFF ? protocol : firstNext;
    packet[7] = 64;
    const auto s = ipv6Address(source);
    const auto d = ipv6Address(destination);
    std::copy(s.begin(), s.end(), packet.begin() + 8);
    std::copy(d.begin(), d.end(), packet.begin() + 24);
    packet.insert(packet.end(), extensions.begin(), extensions.end());
    packet.insert(packet.end(), transport.begin(), transport.end());
    return packet;
}

inline std::vector<std::uint8_t> tcp6Packet(std::uint8_t source, std::uint16_t sourcePort, std::uint8_t destination,
                                            std::uint16_t destinationPort, std::uint8_t flags = FlagSYN)
{
    auto tcp = portsHeader(sourcePort, destinationPort, 20);
    tcp[12] = 0x50;
    tcp[13] = flags;
    return ipv6Packet(6, source, destination, tcp);
}

} // namespace varnel::pktwarden::test
