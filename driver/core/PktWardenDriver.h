#pragma once
// The driver-wide state and its control device: the five control requests (initialise,
// de-initialise, read one log line, load a rule file, unload all rules), run one at a time,
// and the packet routine the hook calls.
#include "driver/core/KernelLock.h"
#include "driver/core/LogPool.h"
#include "driver/core/PacketEngine.h"
#include "driver/core/PolicyStore.h"
#include "driver/core/RuleMatcher.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::pktwarden {

class Kernel;

// What the control requests left in force: whether the driver is initialised and the rule files
// of the policy's rule sets, in loading order. Replaying it (INIT, each LOAD, and DEINIT when not
// initialised) builds the same state again from the files.
struct DriverState {
    bool initialised = false;
    std::vector<std::u16string> rulePaths;
};

class PktWardenDriver {
public:
    explicit PktWardenDriver(Kernel& kernel);
    ~PktWardenDriver(); // DriverUnload
    PktWardenDriver(const PktWardenDriver&) = delete;
    PktWardenDriver& operator=(const PktWardenDriver&) = delete;

    // DevIoControl: the request's status; `bytesReturned` is what was written to `output`.
    std::uint32_t ioControl(std::uint32_t code, const std::uint8_t* input, std::size_t inputLength,
                            std::uint8_t* output, std::size_t outputLength, std::size_t* bytesReturned);

    // FWEngine, for the hook.
    int filterPacket(const PacketBuffer* const* packet, const FirewallContext* context)
    {
        return engine_.process(packet, context);
    }

    // DriverUnload: removes the hook and logging when initialised and frees every rule set.
    void unload();

    bool isInitialised();
    DriverState state();
    PolicyStore& policies() { return policies_; }
    LogPool& log() { return log_; }

private:
    std::uint32_t initFirewall();
    std::uint32_t deinitFirewall();
    std::uint32_t readLog(std::uint8_t* output, std::size_t outputLength, std::size_t* bytesReturned);
    std::uint32_t loadPolicy(const std::uint8_t* input, std::size_t inputLength);
    std::uint32_t unloadPolicy();
    // Tells the hook that the policy in force changed, and whether its TCP verdicts follow from
    // a connection's first packet.
    void announcePolicy();
    // Destroys the whole policy, when there is one.
    std::uint32_t destroyPolicy();

    Kernel& kernel_;
    KernelLock controlLock_;
    bool initialised_ = false;
    PolicyStore policies_;
    std::vector<std::u16string> rulePaths_; // of the policy's rule sets
    LogPool log_;
    RuleMatcher matcher_;
    PacketEngine engine_;
};

} // namespace varnel::pktwarden
