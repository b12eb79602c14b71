#pragma once
// The kernel services of the packet filter's core on Linux: heap memory for pool, standard
// error (the journal under systemd) for the debug output, rate-limited, the log event socket,
// rule files from the file system and the NFQUEUE hook.
#include "driver/core/Kernel.h"
#include "driver/host/DebugRateLimiter.h"

#include <atomic>
#include <mutex>

namespace varnel::pktwarden {

class LogEventServer;
class NfqueueHook;

class HostKernel : public Kernel {
public:
    HostKernel(NfqueueHook& hook, LogEventServer& logEvent);

    void* allocatePool(PoolType type, std::size_t bytes, std::uint32_t tag) override;
    void freePool(void* block) override;
    void debugPrint(const char* line) override;
    std::uint32_t createLogEvent() override;
    void setLogEvent() override;
    void closeLogEvent() override;
    FileReadResult readFile(const char16_t* path, std::uint8_t* buffer, std::size_t capacity) override;
    std::uint32_t setFirewallHook(bool add) override;
    void policyChanged(bool tcpVerdictFollowsFirstPacket) override;

private:
    NfqueueHook& hook_;
    LogEventServer& logEvent_;
    std::mutex debugMutex_;
    DebugRateLimiter limiter_;
    std::atomic<bool> eventOpen_{false};
};

} // namespace varnel::pktwarden
