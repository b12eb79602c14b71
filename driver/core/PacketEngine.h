#pragma once
// The packet routine the IP stack calls for every packet it sends or receives: it takes a
// snapshot of the IP and transport headers from the packet's buffer chain and asks the rules.
// IPv6 packets (version 6) are read too, their extension headers skipped. Packets that cannot be
// read are dropped.
#include <cstddef>
#include <cstdint>

namespace varnel::pktwarden {

class Kernel;
class RuleMatcher;

// One buffer of a packet's chain.
struct PacketBuffer {
    const std::uint8_t* data;
    std::size_t length;
    const PacketBuffer* next;
};

// What the stack tells about the packet: direction word 0 for a sent packet, else received.
struct FirewallContext {
    std::uint32_t direction;
};

inline constexpr int Forward = 0;
inline constexpr int Drop = 1;

class PacketEngine {
public:
    PacketEngine(Kernel& kernel, RuleMatcher& matcher);

    // FWEngine: Forward or Drop. `packet` points to the first buffer of the chain.
    int process(const PacketBuffer* const* packet, const FirewallContext* context);

private:
    Kernel& kernel_;
    RuleMatcher& matcher_;
};

} // namespace varnel::pktwarden
