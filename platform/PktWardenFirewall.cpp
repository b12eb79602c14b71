#include "platform/PktWardenFirewall.h"

#include "platform/PktWardenDevice.h"

#include <cstdio>

namespace varnel {

using namespace pktwarden;

namespace {

std::string describe(const char* request, std::uint32_t status)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed with status 0x%08X", request, status);
    return text;
}

} // namespace

PktWardenFirewall::PktWardenFirewall(std::string socketDir) : socketDir_(std::move(socketDir)) {}

bool PktWardenFirewall::activate(const std::string& policyPath, std::string& error)
{
    try {
        PktWardenDevice device(socketDir_);
        // An initialised filter answers INIT with STATUS_UNSUCCESSFUL; that is fine here.
        const std::uint32_t init = device.initialise();
        if (!succeeded(init) && init != STATUS_UNSUCCESSFUL) {
            error = describe("INIT", init);
            return false;
        }
        const std::uint32_t unload = device.unloadPolicy();
        if (!succeeded(unload)) {
            error = describe("UNLOAD", unload);
            return false;
        }
        const std::uint32_t load = device.loadPolicy(policyPath);
        if (!succeeded(load)) {
            error = describe(("LOAD " + policyPath).c_str(), load);
            return false;
        }
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

bool PktWardenFirewall::deactivate(std::string& error)
{
    try {
        PktWardenDevice device(socketDir_);
        // A filter that is not initialised has nothing in force: both answers are fine then.
        const std::uint32_t unload = device.unloadPolicy();
        if (!succeeded(unload) && unload != STATUS_UNSUCCESSFUL) {
            error = describe("UNLOAD", unload);
            return false;
        }
        const std::uint32_t deinit = device.deinitialise();
        if (!succeeded(deinit) && deinit != STATUS_UNSUCCESSFUL) {
            error = describe("DEINIT", deinit);
            return false;
        }
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

} // namespace varnel
