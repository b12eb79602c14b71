#include "driver/core/LogPool.h"

#include "driver/core/DebugOutput.h"
#include "driver/core/DriverStatus.h"
#include "driver/core/Kernel.h"
#include "driver/core/PoolMemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace varnel::pktwarden {

LogPool::LogPool(Kernel& kernel) : kernel_(kernel), lock_(kernel, LockRank::Logger) {}

LogPool::~LogPool()
{
    if (isInitialised())
        deinitialise();
}

bool LogPool::isInitialised()
{
    LockHolder holder(lock_);
    return logger_ != nullptr;
}

std::uint32_t LogPool::initialise()
{
    DebugOutput debug(kernel_);
    if (isInitialised()) {
        debug.print("FWInitLoggingSubSystem", "The Subsystem has already been initialized.");
        return STATUS_INVALID_PARAMETER;
    }
    auto* logger = poolNew<FWLogger>(kernel_);
    if (!logger) {
        debug.print("FWInitLoggingSubSystem", "Can't allocate memory.");
        return STATUS_BUFFER_TOO_SMALL;
    }
    const std::uint32_t status = kernel_.createLogEvent();
    if (!succeeded(status)) {
        debug.print("FWInitLoggingSubSystem", "Catastrophic failure (1): Can't create event.");
        poolDelete(kernel_, logger);
        return status;
    }
    logger->eventHeld = true;
    LockHolder holder(lock_);
    logger_ = logger;
    return STATUS_SUCCESS;
}

std::uint32_t LogPool::deinitialise()
{
    FWLogger* logger = nullptr;
    std::uint32_t flushed = 0;
    {
        LockHolder holder(lock_);
        if (logger_) {
            flushed = flush();
            logger = logger_;
            logger_ = nullptr;
        }
    }
    DebugOutput debug(kernel_);
    if (!logger) {
        debug.print("FWDeInitLoggingSubSystem", "The subsystem has not been initialized.");
        return STATUS_INVALID_PARAMETER;
    }
    debug.print("FWDeInitLoggingSubSystem", "Flushed %d entries.", static_cast<int>(flushed));
    if (logger->eventHeld)
        kernel_.closeLogEvent();
    poolDelete(kernel_, logger);
    return STATUS_SUCCESS;
}

std::uint32_t LogPool::post(const char* format, ...)
{
    auto* entry = poolNew<FWLogEntry>(kernel_);
    if (!entry)
        return STATUS_INSUFFICIENT_RESOURCES;

    DebugOutput debug(kernel_);
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(entry->text, sizeof entry->text, format, arguments);
    va_end(arguments);
    if (length >= static_cast<int>(sizeof entry->text))
        debug.print("FWPostLogMesage", "Buffer overflow. Truncating...");

    LockHolder holder(lock_);
    if (!logger_) {
        poolDelete(kernel_, entry);
        return FW_STATUS_INVALID_PARAMETER;
    }
    const std::uint32_t status = insert(entry);
    if (status == STATUS_BUFFER_OVERFLOW) {
        debug.print("FWPostLogMesage", "Log pool is full. Can't insert log entry.");
        poolDelete(kernel_, entry);
    } else if (!succeeded(status)) {
        debug.print("FWPostLogMesage", "Can't insert log entry.");
        poolDelete(kernel_, entry);
        return status;
    }
    if (logger_->eventHeld)
        kernel_.setLogEvent();
    else
        debug.print("FWPostLogMesage", "Cathastrophic Failure (3) : Logger mutex has not been initialized.");
    return STATUS_SUCCESS;
}

std::uint32_t LogPool::insert(FWLogEntry* entry)
{
    if (!logger_ || !entry)
        return FW_STATUS_INVALID_PARAMETER;
    if (logger_->count > LogPoolInsertLimit)
        return STATUS_BUFFER_OVERFLOW;
    entry->older = logger_->newest;
    entry->newer = nullptr;
    if (logger_->newest)
        logger_->newest->newer = entry;
    else
        logger_->oldest = entry;
    logger_->newest = entry;
    ++logger_->count;
    return STATUS_SUCCESS;
}

std::uint32_t LogPool::take(char* destination)
{
    LockHolder holder(lock_);
    if (!logger_)
        return FW_STATUS_INVALID_PARAMETER;
    if (logger_->count == 0)
        return STATUS_INSUFFICIENT_RESOURCES;
    FWLogEntry* entry = logger_->oldest;
    if (!entry) {
        DebugOutput(kernel_).print("FWGetLog", "Cathastrophic Failure (4) : Memory leak detected!");
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    std::memcpy(destination, entry->text, sizeof entry->text);
    logger_->oldest = entry->newer;
    if (logger_->oldest)
        logger_->oldest->older = nullptr;
    else
        logger_->newest = nullptr;
    --logger_->count;
    poolDelete(kernel_, entry);
    return STATUS_SUCCESS;
}

std::uint32_t LogPool::queuedLines()
{
    LockHolder holder(lock_);
    return logger_ ? logger_->count : 0;
}

std::uint32_t LogPool::flush()
{
    std::uint32_t freed = 0;
    for (FWLogEntry* entry = logger_->newest; entry;) {
        FWLogEntry* older = entry->older;
        poolDelete(kernel_, entry);
        entry = older;
        ++freed;
    }
    logger_->newest = logger_->oldest = nullptr;
    logger_->count = 0;
    return freed;
}

} // namespace varnel::pktwarden
