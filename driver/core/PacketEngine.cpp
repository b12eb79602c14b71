#include "driver/core/PacketEngine.h"

#include "driver/core/DebugOutput.h"
#include "driver/core/FWPacketInfo.h"
#include "driver/core/FWRule.h"
#include "driver/core/Kernel.h"
#include "driver/core/PoolMemory.h"
#include "driver/core/RuleMatcher.h"

#include <cstring>

namespace varnel::pktwarden {

namespace {

struct TransportLines {
    std::size_t wanted;
    const char* nextBuffer;
    const char* firstBuffer;
    const char* missing;
};

// What each protocol's transport header needs, and the lines written when it is not there
// (ICMPv6 reads like ICMP: type, code, checksum).
const TransportLines* transportLinesFor(std::uint8_t protocol)
{
    static constexpr TransportLines icmp{4, "Buffer size is smaller than minimum ICMP header size.",
                                         "Buffer size is smaller than expected IP + ICMP header size.",
                                         "Corrupted packet(7) : A valid ICMP header does not exist."};
    static constexpr TransportLines tcp{20, "Buffer size is smaller than minimum TCP header size.",
                                        "Buffer size is smaller than expected IP + TCP header size.",
                                        "Corrupted packet(5) : A valid TCP header does not exist."};
    static constexpr TransportLines udp{8, "Buffer size is smaller than minimum UDP header size.",
                                        "Buffer size is smaller than expected IP + UDP header size.",
                                        "Corrupted packet(6) : A valid UDP header does not exist."};
    switch (protocol) {
    case ProtocolICMP:
    case ProtocolICMPv6: return &icmp;
    case ProtocolTCP: return &tcp;
    case ProtocolUDP: return &udp;
    default: return nullptr;
    }
}

// Copies the transport header behind an IP header of `headerLength` bytes into the snapshot;
// false after writing why it is missing.
bool copyTransportHeader(DebugOutput& debug, const PacketBuffer& first, std::size_t headerLength,
                         const TransportLines& lines, FWPacketInfo& snapshot)
{
    const std::uint8_t* source = nullptr;
    if (first.length == headerLength) {
        const PacketBuffer* next = first.next;
        if (next && next->data && next->length >= lines.wanted)
            source = next->data;
        else if (next)
            debug.print("FWEngine", "%s", lines.nextBuffer);
    } else if (first.length - headerLength >= lines.wanted) {
        source = first.data + headerLength;
    } else {
        debug.print("FWEngine", "%s", lines.firstBuffer);
    }
    if (!source) {
        debug.print("FWEngine", "%s", lines.missing);
        return false;
    }
    std::memcpy(snapshot.transport, source, lines.wanted);
    return true;
}

constexpr std::uint8_t HopByHopOptions = 0;
constexpr std::uint8_t RoutingHeader = 43;
constexpr std::uint8_t FragmentHeader = 44;
constexpr std::uint8_t AuthenticationHeader = 51;
constexpr std::uint8_t DestinationOptions = 60;

// Reads the IPv6 header and walks its extension headers to the protocol behind them; the
// extension headers must lie in the first buffer. Returns the offset of what follows them, or 0
// after writing why the packet cannot be read.
std::size_t readIpv6Headers(DebugOutput& debug, const PacketBuffer& first, FWPacketInfo& snapshot)
{
    if (first.length < Ipv6HeaderBytes) {
        debug.print("FWEngine", "Corrupted IPv6 packet(1) : Buffer size is smaller than the IPv6 header size.");
        return 0;
    }
    const std::uint8_t* data = first.data;
    snapshot.isIpv6 = 1;
    std::memcpy(snapshot.ipv6Source, data + 8, Ipv6AddressBytes);
    std::memcpy(snapshot.ipv6Destination, data + 24, Ipv6AddressBytes);
    std::uint8_t next = data[6];
    std::size_t offset = Ipv6HeaderBytes;
    for (;;) {
        const bool extension = next == HopByHopOptions || next == RoutingHeader || next == FragmentHeader
            || next == AuthenticationHeader || next == DestinationOptions;
        if (!extension)
            break;
        if (first.length < offset + 8) {
            debug.print("FWEngine", "Corrupted IPv6 packet(2) : An extension header does not fit the buffer.");
            return 0;
        }
        const std::uint8_t* header = data + offset;
        std::size_t length = (std::size_t(header[1]) + 1) * 8;
        if (next == FragmentHeader) {
            length = 8;
            snapshot.ipv6FragmentOffset = static_cast<std::uint16_t>((header[2] << 8 | header[3]) >> 3);
        } else if (next == AuthenticationHeader) {
            length = (std::size_t(header[1]) + 2) * 4;
        }
        next = header[0];
        offset += length;
        if (snapshot.ipv6FragmentOffset != 0)
            break; // what follows a later fragment's header is payload
    }
    if (first.length < offset) {
        debug.print("FWEngine", "Corrupted IPv6 packet(2) : An extension header does not fit the buffer.");
        return 0;
    }
    snapshot.ipv6Protocol = next;
    return offset;
}

} // namespace

PacketEngine::PacketEngine(Kernel& kernel, RuleMatcher& matcher) : kernel_(kernel), matcher_(matcher) {}

int PacketEngine::process(const PacketBuffer* const* packet, const FirewallContext* context)
{
    auto* snapshot = poolNew<FWPacketInfo>(kernel_);
    if (!snapshot)
        return Forward;
    struct SnapshotGuard {
        Kernel& kernel;
        FWPacketInfo* snapshot;
        ~SnapshotGuard() { poolDelete(kernel, snapshot); }
    } guard{kernel_, snapshot};

    DebugOutput debug(kernel_);
    if (!context) {
        debug.print("FWEngine", "Cathastrophic(1) : Firewall context is NULL.");
        return Drop;
    }
    if (!packet) {
        debug.print("FWEngine", "Cathastrophic(2) : NULL packet buffer address.");
        return Drop;
    }
    const PacketBuffer* first = *packet;
    if (!first || !first->data) {
        debug.print("FWEngine", "Cathastrophic(3) : NULL packet buffer.");
        return Drop;
    }
    std::size_t headerLength = 0;
    if (first->length > 0 && first->data[0] >> 4 == 6) {
        headerLength = readIpv6Headers(debug, *first, *snapshot);
        if (headerLength == 0)
            return Drop;
    } else {
        if (first->length < IpHeaderBytes) {
            debug.print("FWEngine", "Corrupted IP packet(1) : Buffer size is smaller than minimum IP header size.");
            return Drop;
        }
        headerLength = static_cast<std::size_t>(first->data[0] & 0x0F) * 4;
        if (headerLength < IpHeaderBytes) {
            debug.print("FWEngine",
                        "Corrupted IP packet(2) : IP header length is smaller than minimum IP header size.");
            return Drop;
        }
        if (first->length < headerLength) {
            debug.print("FWEngine",
                        "Corrupted IP packet(3) : IP header length does not match the atomic buffer size.");
            return Drop;
        }
        std::memcpy(snapshot->ip, first->data, IpHeaderBytes);
    }

    // Only the first fragment carries the transport header; later ones are matched by the
    // IP rules alone.
    const std::uint8_t protocol = snapshot->protocol();
    const TransportLines* lines = protocol == ProtocolTCP || protocol == ProtocolUDP || snapshot->isIcmp()
        ? transportLinesFor(protocol)
        : nullptr;
    if (lines && snapshot->fragmentOffset() == 0
        && !copyTransportHeader(debug, *first, headerLength, *lines, *snapshot))
        return Drop;

    const std::uint32_t direction = context->direction != 0 ? DirectionIn : DirectionOut;
    return matcher_.filterPacket(direction, snapshot) == ActionDrop ? Drop : Forward;
}

} // namespace varnel::pktwarden
