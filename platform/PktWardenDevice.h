#pragma once
// The user-mode side of the packet filter's control device: connects to the socket
// "PktWarden" and issues control requests, one at a time, each answered by the driver's status.
#include "common/PktWardenControl.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel {

// The device could not be reached or broke off in the middle of a request.
class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PktWardenDevice {
public:
    explicit PktWardenDevice(std::string socketDir = pktwarden::DefaultSocketDir, int timeoutMs = 10000);
    ~PktWardenDevice();
    PktWardenDevice(const PktWardenDevice&) = delete;
    PktWardenDevice& operator=(const PktWardenDevice&) = delete;

    // Every request opens the device first when it is not open; these throw DeviceError.
    void open();
    void close();
    pktwarden::ControlReply control(std::uint32_t code, const std::vector<std::uint8_t>& input = {},
                                    std::uint32_t outputLength = 0);

    std::uint32_t initialise();
    std::uint32_t deinitialise();
    std::uint32_t loadPolicy(const std::string& path);
    std::uint32_t unloadPolicy();
    // One log line into `line` on success; STATUS_INSUFFICIENT_RESOURCES when the pool is empty.
    std::uint32_t readLog(std::string& line);

    std::string socketPath() const;

private:
    void sendAll(const std::vector<std::uint8_t>& bytes);

    std::string socketDir_;
    int timeoutMs_;
    int fd_ = -1;
};

} // namespace varnel
