#pragma once
// The log pool: a bounded first-in first-out queue of 256-byte text lines, one per logged rule
// match, handed out to user mode oldest first. The pool exists between logging set-up and
// tear-down; its lock lives here, outside the freed logger, so posting from a packet never
// touches a logger being torn down.
#include "driver/core/KernelLock.h"

#include <cstddef>
#include <cstdint>

namespace varnel::pktwarden {

class Kernel;

inline constexpr std::uint32_t LogPoolInsertLimit = 300; // a line is queued while at most 300 are

struct FWLogEntry {
    FWLogEntry* older;
    FWLogEntry* newer;
    char text[256];
};

struct FWLogger {
    FWLogEntry* newest;
    FWLogEntry* oldest;
    bool eventHeld;
    std::uint32_t count;
};

class LogPool {
public:
    explicit LogPool(Kernel& kernel);
    ~LogPool();
    LogPool(const LogPool&) = delete;
    LogPool& operator=(const LogPool&) = delete;

    std::uint32_t initialise();   // FWInitLoggingSubSystem
    std::uint32_t deinitialise(); // FWDeInitLoggingSubSystem
    bool isInitialised();

    // FWPostLogMesage: formats one line and queues it; success also when the pool was full.
    std::uint32_t post(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // FWGetLog: copies the oldest line's 256 bytes to `destination` and frees it.
    std::uint32_t take(char* destination);

    std::uint32_t queuedLines();

private:
    std::uint32_t insert(FWLogEntry* entry); // under the lock
    std::uint32_t flush();                   // under the lock

    Kernel& kernel_;
    KernelLock lock_;
    FWLogger* logger_ = nullptr;
};

} // namespace varnel::pktwarden
