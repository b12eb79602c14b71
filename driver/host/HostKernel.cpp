#include "driver/host/HostKernel.h"

#include "common/PktWardenControl.h"
#include "common/Utf16.h"
#include "driver/host/LogEventServer.h"
#include "driver/host/NfqueueHook.h"
#include "platform/FileNameResolver.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::pktwarden {

namespace {

constexpr std::uint32_t STATUS_OBJECT_NAME_NOT_FOUND = 0xC0000034;
constexpr std::uint32_t STATUS_ACCESS_DENIED = 0xC0000022;
constexpr std::uint32_t STATUS_OBJECT_NAME_INVALID = 0xC0000033;

std::uint32_t statusOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return STATUS_OBJECT_NAME_NOT_FOUND;
    case EACCES:
    case EPERM: return STATUS_ACCESS_DENIED;
    default: return STATUS_UNSUCCESSFUL;
    }
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Windows opens the file without regard to case; so does this, for the file name itself.
std::string resolvePath(const std::string& path)
{
    const std::filesystem::path given(path);
    if (!given.has_filename() || !given.has_parent_path())
        return path;
    return resolveFileName(given.parent_path(), given.filename().string()).string();
}

std::size_t readFully(int fd, std::uint8_t* buffer, std::size_t capacity, int& error)
{
    std::size_t total = 0;
    while (total < capacity) {
        const ssize_t got = read(fd, buffer + total, capacity - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

} // namespace

HostKernel::HostKernel(NfqueueHook& hook, LogEventServer& logEvent) : hook_(hook), logEvent_(logEvent) {}

void* HostKernel::allocatePool(PoolType, std::size_t bytes, std::uint32_t) { return std::malloc(bytes); }

void HostKernel::freePool(void* block) { std::free(block); }

void HostKernel::debugPrint(const char* line)
{
    std::lock_guard lock(debugMutex_);
    if (const auto admitted = limiter_.admit(line, nowMs()))
        std::fprintf(stderr, "%s\n", admitted->c_str());
}

std::uint32_t HostKernel::createLogEvent()
{
    eventOpen_ = true;
    return STATUS_SUCCESS;
}

void HostKernel::setLogEvent()
{
    if (eventOpen_)
        logEvent_.signal();
}

void HostKernel::closeLogEvent() { eventOpen_ = false; }

FileReadResult HostKernel::readFile(const char16_t* path, std::uint8_t* buffer, std::size_t capacity)
{
    FileReadResult result;
    const auto utf8 = utf16ToUtf8(path);
    if (!utf8 || utf8->empty()) {
        result.status = STATUS_OBJECT_NAME_INVALID;
        return result;
    }
    const int fd = open(resolvePath(*utf8).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.status = statusOfErrno(errno);
        return result;
    }
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        result.status = STATUS_OBJECT_NAME_INVALID; // only plain files hold rules
        return result;
    }
    result.opened = true;
    int error = 0;
    result.bytesRead = readFully(fd, buffer, capacity, error);
    if (error == 0 && result.bytesRead == capacity) {
        std::uint8_t probe = 0;
        result.moreFollows = readFully(fd, &probe, 1, error) == 1;
    }
    close(fd);
    result.status = error == 0 ? STATUS_SUCCESS : statusOfErrno(error);
    return result;
}

std::uint32_t HostKernel::setFirewallHook(bool add) { return add ? hook_.install() : hook_.remove(); }

void HostKernel::policyChanged(bool tcpVerdictFollowsFirstPacket) { hook_.policyChanged(tcpVerdictFollowsFirstPacket); }

} // namespace varnel::pktwarden
