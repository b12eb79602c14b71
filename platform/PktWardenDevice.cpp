#include "platform/PktWardenDevice.h"

#include "common/FormatError.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace varnel {

using namespace pktwarden;

PktWardenDevice::PktWardenDevice(std::string socketDir, int timeoutMs)
    : socketDir_(std::move(socketDir)), timeoutMs_(timeoutMs)
{
}

PktWardenDevice::~PktWardenDevice() { close(); }

std::string PktWardenDevice::socketPath() const { return socketDir_ + "/" + ControlSocketName; }

void PktWardenDevice::open()
{
    if (fd_ >= 0)
        return;
    const std::string path = socketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw DeviceError("control socket path is too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw DeviceError(std::string("socket: ") + std::strerror(errno));
    timeval timeout{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        throw DeviceError("cannot open the packet filter at " + path + ": " + std::strerror(error));
    }
    fd_ = fd;
}

void PktWardenDevice::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void PktWardenDevice::sendAll(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t written = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = errno;
            close();
            throw DeviceError(std::string("control request not sent: ") + std::strerror(error));
        }
        sent += static_cast<std::size_t>(written);
    }
}

ControlReply PktWardenDevice::control(std::uint32_t code, const std::vector<std::uint8_t>& input,
                                      std::uint32_t outputLength)
{
    open();
    sendAll(encodeRequest({code, outputLength, input}));
    std::vector<std::uint8_t> pending;
    for (;;) {
        try {
            if (auto reply = takeReply(pending))
                return *reply;
        } catch (const FormatError& error) {
            close();
            throw DeviceError(error.what());
        }
        std::uint8_t chunk[4096];
        const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got == 0 ? ECONNRESET : errno;
            close();
            throw DeviceError(std::string("no answer from the packet filter: ") + std::strerror(error));
        }
        pending.insert(pending.end(), chunk, chunk + got);
    }
}

std::uint32_t PktWardenDevice::initialise() { return control(IOCTL_FW_INIT_FIREWALL).status; }

std::uint32_t PktWardenDevice::deinitialise() { return control(IOCTL_FW_DEINIT_FIREWALL).status; }

std::uint32_t PktWardenDevice::loadPolicy(const std::string& path)
{
    return control(IOCTL_FW_LOAD_POLICY, encodePolicyPath(path)).status;
}

std::uint32_t PktWardenDevice::unloadPolicy() { return control(IOCTL_FW_UNLOAD_POLICY).status; }

std::uint32_t PktWardenDevice::readLog(std::string& line)
{
    const ControlReply reply = control(IOCTL_FW_READ_LOG, {}, LogLineSize);
    line.clear();
    if (succeeded(reply.status)) {
        const auto end = std::find(reply.output.begin(), reply.output.end(), 0);
        line.assign(reply.output.begin(), end);
    }
    return reply.status;
}

} // namespace varnel
