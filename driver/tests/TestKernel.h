#pragma once
// A kernel for the core's tests: counts pool blocks, fails chosen allocations, records the
// debug lines, the log event and the hook, and serves rule files from memory.
#include "driver/core/Kernel.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace varnel::pktwarden::test {

class TestKernel : public Kernel {
public:
    ~TestKernel() override;

    void* allocatePool(PoolType type, std::size_t bytes, std::uint32_t tag) override;
    void freePool(void* block) override;
    void debugPrint(const char* line) override;
    std::uint32_t createLogEvent() override;
    void setLogEvent() override;
    void closeLogEvent() override;
    FileReadResult readFile(const char16_t* path, std::uint8_t* buffer, std::size_t capacity) override;
    std::uint32_t setFirewallHook(bool add) override;
    void policyChanged(bool tcpVerdictFollowsFirstPacket) override;

    void addFile(const std::string& path, std::string content);
    std::size_t liveBlocks() const;
    std::vector<std::string> debugLines() const;
    // True when a debug line ends with "routine - text".
    bool printed(const std::string& routineAndText) const;
    bool printedContaining(const std::string& part) const;
    void clearDebugLines();

    // Answer nullptr for allocations this returns true for.
    std::function<bool(PoolType type, std::size_t bytes)> failAllocation;
    std::uint32_t createEventStatus = 0;
    std::uint32_t hookStatus = 0;
    bool hookInstalled = false;
    std::vector<bool> policyAnnouncements; // policyChanged's argument, call by call
    bool eventOpen = false;
    std::atomic<int> eventSignals{0};
    std::vector<std::uint32_t> tagsSeen;
    std::function<void()> whileReadingFile; // runs inside readFile, before the file is read

private:
    mutable std::mutex mutex_;
    std::map<void*, PoolType> blocks_;
    std::vector<std::string> lines_;
    std::map<std::u16string, std::string> files_;
};

} // namespace varnel::pktwarden::test
