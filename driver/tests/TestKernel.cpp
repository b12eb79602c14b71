#include "driver/tests/TestKernel.h"

#include "common/PktWardenControl.h"
#include "common/Utf16.h"

#include <cstdlib>
#include <cstring>

namespace varnel::pktwarden::test {

TestKernel::~TestKernel()
{
    for (auto& [block, type] : blocks_)
        std::free(block);
}

void* TestKernel::allocatePool(PoolType type, std::size_t bytes, std::uint32_t tag)
{
    if (failAllocation && failAllocation(type, bytes))
        return nullptr;
    void* block = std::malloc(bytes);
    // Garbage, as pool memory is: the core must zero what it needs zeroed.
    std::memset(block, 0xA5, bytes);
    std::lock_guard lock(mutex_);
    blocks_[block] = type;
    tagsSeen.push_back(tag);
    return block;
}

void TestKernel::freePool(void* block)
{
    {
        std::lock_guard lock(mutex_);
        if (blocks_.erase(block) == 0)
            std::abort(); // freed twice or never allocated
    }
    std::free(block);
}

void TestKernel::debugPrint(const char* line)
{
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

std::uint32_t TestKernel::createLogEvent()
{
    if (succeeded(createEventStatus))
        eventOpen = true;
    return createEventStatus;
}

void TestKernel::setLogEvent() { ++eventSignals; }

void TestKernel::closeLogEvent() { eventOpen = false; }

FileReadResult TestKernel::readFile(const char16_t* path, std::uint8_t* buffer, std::size_t capacity)
{
    if (whileReadingFile)
        whileReadingFile();
    const auto file = files_.find(path);
    if (file == files_.end())
        return {STATUS_UNSUCCESSFUL, false, 0, false};
    const std::string& content = file->second;
    const std::size_t bytes = std::min(capacity, content.size());
    std::memcpy(buffer, content.data(), bytes);
    return {STATUS_SUCCESS, true, bytes, content.size() > capacity};
}

std::uint32_t TestKernel::setFirewallHook(bool add)
{
    if (succeeded(hookStatus))
        hookInstalled = add;
    return hookStatus;
}

void TestKernel::policyChanged(bool tcpVerdictFollowsFirstPacket)
{
    policyAnnouncements.push_back(tcpVerdictFollowsFirstPacket);
}

void TestKernel::addFile(const std::string& path, std::string content)
{
    files_[*utf8ToUtf16(path)] = std::move(content);
}

std::size_t TestKernel::liveBlocks() const
{
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

std::vector<std::string> TestKernel::debugLines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

bool TestKernel::printed(const std::string& routineAndText) const
{
    const std::string wanted = "PktWarden.sys : " + routineAndText;
    for (const auto& line : debugLines()) {
        if (line == wanted)
            return true;
    }
    return false;
}

bool TestKernel::printedContaining(const std::string& part) const
{
    for (const auto& line : debugLines()) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

void TestKernel::clearDebugLines()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace varnel::pktwarden::test
