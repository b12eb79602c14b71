#pragma once
// The kernel services the packet filter's core uses, and nothing else: pool memory, the debug
// output, the named log event, reading a rule file and the IP driver's firewall hook. The host
// program implements them on Linux; tests implement them with recorders and fault injection.
#include <cstddef>
#include <cstdint>

namespace varnel::pktwarden {

enum class PoolType { NonPaged, Paged };

// The tag of every tagged allocation of the driver ("PkWd", as the pool shows it).
inline constexpr std::uint32_t PoolTag = 'd' << 24 | 'W' << 16 | 'k' << 8 | 'P';

struct FileReadResult {
    std::uint32_t status = 0;
    bool opened = false;      // tells a failed open from a failed read
    std::size_t bytesRead = 0;
    bool moreFollows = false; // the file holds more bytes than the buffer took
};

class Kernel {
public:
    virtual ~Kernel() = default;

    // Memory is not zeroed; a failed allocation returns nullptr.
    virtual void* allocatePool(PoolType type, std::size_t bytes, std::uint32_t tag) = 0;
    virtual void freePool(void* block) = 0;

    // One finished debug line, "PktWarden.sys : " already in front.
    virtual void debugPrint(const char* line) = 0;

    // The log event: created by the logger, signalled once per posted line, closed with it.
    virtual std::uint32_t createLogEvent() = 0;
    virtual void setLogEvent() = 0;
    virtual void closeLogEvent() = 0;

    // Reads up to `capacity` bytes from the start of the file named by the NUL-terminated
    // UTF-16 path (opened for reading only, existing files only).
    virtual FileReadResult readFile(const char16_t* path, std::uint8_t* buffer, std::size_t capacity) = 0;

    // Registers (add) or removes the packet routine with the IP stack. After a successful
    // removal the routine is not entered again.
    virtual std::uint32_t setFirewallHook(bool add) = 0;

    // While the hook is registered: the policy in force changed (loaded, replaced, unloaded, or
    // in force again after the hook was added). A hook that lets the packets of connections it
    // accepted pass without asking the routine must ask again for every connection now, and may
    // go on doing so for new ones only when `tcpVerdictFollowsFirstPacket`.
    virtual void policyChanged(bool tcpVerdictFollowsFirstPacket) = 0;
};

} // namespace varnel::pktwarden
