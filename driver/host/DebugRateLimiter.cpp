#include "driver/host/DebugRateLimiter.h"

namespace varnel::pktwarden {

std::optional<std::string> DebugRateLimiter::admit(std::string_view line, std::int64_t nowMs)
{
    const std::string key(line);
    auto found = seen_.find(key);
    if (found == seen_.end()) {
        if (seen_.size() >= limits_.textsKept)
            forgetOldest();
        ages_.push_front(key);
        found = seen_.emplace(key, Seen{nowMs, 0, 0, ages_.begin()}).first;
    } else {
        ages_.splice(ages_.begin(), ages_, found->second.age);
    }

    Seen& seen = found->second;
    std::string note;
    if (nowMs - seen.windowStart >= limits_.windowMs) {
        if (seen.suppressed > 0)
            note = " (" + std::to_string(seen.suppressed) + " repeats suppressed)";
        seen.windowStart = nowMs;
        seen.shown = 0;
        seen.suppressed = 0;
    }
    if (seen.shown >= limits_.linesPerWindow) {
        ++seen.suppressed;
        return std::nullopt;
    }
    ++seen.shown;
    return key + note;
}

void DebugRateLimiter::forgetOldest()
{
    seen_.erase(ages_.back());
    ages_.pop_back();
}

} // namespace varnel::pktwarden
