#include "driver/core/PktWardenDriver.h"

#include "common/Utf16.h"
#include "driver/core/DebugOutput.h"
#include "driver/core/DriverStatus.h"
#include "driver/core/FlowVerdict.h"
#include "driver/core/Kernel.h"
#include "driver/core/RuleFileLoader.h"

#include <cstring>
#include <string>

namespace varnel::pktwarden {

namespace {

// The path of a load request as UTF-16 code units up to (not including) its NUL; false when
// the input holds no NUL within its length or is not well-formed UTF-16.
bool readPolicyPath(const std::uint8_t* input, std::size_t inputLength, std::u16string& path)
{
    path.clear();
    for (std::size_t at = 0; input && at + 1 < inputLength; at += 2) {
        const auto unit = static_cast<char16_t>(input[at] | input[at + 1] << 8);
        if (unit == 0)
            return isWellFormedUtf16(path);
        path += unit;
    }
    return false;
}

} // namespace

PktWardenDriver::PktWardenDriver(Kernel& kernel)
    : kernel_(kernel),
      controlLock_(kernel, LockRank::Control),
      policies_(kernel),
      log_(kernel),
      matcher_(kernel, policies_, log_),
      engine_(kernel, matcher_)
{
}

PktWardenDriver::~PktWardenDriver() { unload(); }

bool PktWardenDriver::isInitialised()
{
    LockHolder holder(controlLock_);
    return initialised_;
}

DriverState PktWardenDriver::state()
{
    LockHolder holder(controlLock_);
    return {initialised_, rulePaths_};
}

void PktWardenDriver::unload()
{
    LockHolder holder(controlLock_);
    if (initialised_) {
        kernel_.setFirewallHook(false);
        log_.deinitialise();
        initialised_ = false;
    }
    // A policy left loaded after a de-initialisation is freed too.
    destroyPolicy();
}

std::uint32_t PktWardenDriver::destroyPolicy()
{
    if (!policies_.exists())
        return STATUS_SUCCESS;
    const std::uint32_t status = policies_.destroy();
    if (succeeded(status))
        rulePaths_.clear();
    return status;
}

std::uint32_t PktWardenDriver::ioControl(std::uint32_t code, const std::uint8_t* input, std::size_t inputLength,
                                         std::uint8_t* output, std::size_t outputLength,
                                         std::size_t* bytesReturned)
{
    LockHolder holder(controlLock_);
    *bytesReturned = 0;
    switch (code) {
    case IOCTL_FW_INIT_FIREWALL: return initFirewall();
    case IOCTL_FW_DEINIT_FIREWALL: return deinitFirewall();
    case IOCTL_FW_READ_LOG: return readLog(output, outputLength, bytesReturned);
    case IOCTL_FW_LOAD_POLICY: return loadPolicy(input, inputLength);
    case IOCTL_FW_UNLOAD_POLICY: return unloadPolicy();
    default: return STATUS_NOT_SUPPORTED;
    }
}

std::uint32_t PktWardenDriver::initFirewall()
{
    DebugOutput debug(kernel_);
    if (initialised_) {
        debug.print("DevInitFirewall", "The system has already been initialized.");
        return STATUS_UNSUCCESSFUL;
    }
    const std::uint32_t logStatus = log_.initialise();
    if (!succeeded(logStatus))
        return translateStatus(logStatus);
    const std::uint32_t hookStatus = kernel_.setFirewallHook(true);
    if (!succeeded(hookStatus)) {
        debug.print("DevInitFirewall", "Can't hook IP filter driver.");
        // Undo the logging set-up, so a later initialisation can succeed.
        log_.deinitialise();
        return hookStatus;
    }
    initialised_ = true;
    announcePolicy();
    return STATUS_SUCCESS;
}

void PktWardenDriver::announcePolicy()
{
    bool followsFirstPacket = true; // no policy: every packet passes
    if (FWPolicy* policy = policies_.acquire()) {
        followsFirstPacket = tcpVerdictFollowsFirstPacket(*policy);
        policies_.release(policy);
    }
    kernel_.policyChanged(followsFirstPacket);
}

std::uint32_t PktWardenDriver::deinitFirewall()
{
    DebugOutput debug(kernel_);
    if (!initialised_) {
        debug.print("DevDeInitFirewall", "The system is not initialized.");
        return STATUS_UNSUCCESSFUL;
    }
    const std::uint32_t hookStatus = kernel_.setFirewallHook(false);
    if (!succeeded(hookStatus)) {
        debug.print("DevDeInitFirewall", "Can't unhook IP filter driver.");
        return hookStatus;
    }
    if (succeeded(log_.deinitialise()))
        debug.print("DevDeInitFirewall", "Logging subsystem deleted.");
    initialised_ = false;
    return STATUS_SUCCESS;
}

std::uint32_t PktWardenDriver::readLog(std::uint8_t* output, std::size_t outputLength, std::size_t* bytesReturned)
{
    DebugOutput debug(kernel_);
    if (!output || outputLength < LogLineSize) {
        debug.print("DevReadLog", "Log buffer is too small.");
        return STATUS_UNSUCCESSFUL;
    }
    const std::uint32_t status = log_.take(reinterpret_cast<char*>(output));
    if (!succeeded(status)) {
        debug.print("DevReadLog", "Error getting log from the pool.");
        return translateStatus(status);
    }
    *bytesReturned = LogLineSize;
    return STATUS_SUCCESS;
}

std::uint32_t PktWardenDriver::loadPolicy(const std::uint8_t* input, std::size_t inputLength)
{
    DebugOutput debug(kernel_);
    if (!initialised_) {
        debug.print("DevLoadPolicy", "The system is not initialized.");
        return STATUS_UNSUCCESSFUL;
    }
    if (inputLength > MaxPolicyPathBytes) {
        debug.print("DevLoadPolicy", "Buffer overflow for input buffer.");
        return STATUS_INVALID_PARAMETER;
    }
    std::u16string path;
    if (!readPolicyPath(input, inputLength, path)) {
        debug.print("DevLoadPolicy", "The path is not a NUL-terminated UTF-16 text.");
        return STATUS_INVALID_PARAMETER;
    }
    if (!policies_.exists() && !succeeded(policies_.create())) {
        debug.print("DevLoadPolicy", "Can't create policy.");
        return STATUS_UNSUCCESSFUL;
    }
    std::uint32_t status = STATUS_SUCCESS;
    FWRuleSet* ruleSet = policies_.registerRuleSet(status);
    if (!ruleSet) {
        debug.print("DevLoadPolicy", "Can't register rule set.");
        destroyPolicy();
        announcePolicy();
        return STATUS_UNSUCCESSFUL;
    }
    if (!succeeded(RuleFileLoader(kernel_, policies_).load(ruleSet, path.c_str()))) {
        debug.print("DevLoadPolicy", "Can't load rules from %s.", utf16ToUtf8(path).value_or("?").c_str());
        destroyPolicy();
        announcePolicy();
        return STATUS_UNSUCCESSFUL;
    }
    rulePaths_.push_back(std::move(path));
    announcePolicy();
    return STATUS_SUCCESS;
}

std::uint32_t PktWardenDriver::unloadPolicy()
{
    DebugOutput debug(kernel_);
    if (!initialised_) {
        debug.print("DevUnloadPolicy", "The system is not initialized.");
        return STATUS_UNSUCCESSFUL;
    }
    if (!succeeded(destroyPolicy())) {
        debug.print("DevUnloadPolicy", "Policy can't be destroyed.");
        return STATUS_UNSUCCESSFUL;
    }
    announcePolicy();
    return STATUS_SUCCESS;
}

} // namespace varnel::pktwarden
