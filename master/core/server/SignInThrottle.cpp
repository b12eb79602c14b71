#include "master/core/server/SignInThrottle.h"

#include <algorithm>

namespace varnel::master {

namespace {
// Addresses kept before old ones are looked for and dropped.
constexpr qsizetype PruneAbove = 4096;
}

SignInThrottle::Decision SignInThrottle::decide(const QString& address, Clock::time_point now)
{
    const auto found = failures.constFind(address);
    if (found == failures.constEnd() || now - found->last > rules.forgetAfter)
        return {};
    if (now < found->refusedUntil)
        return {true, Milliseconds{0}};
    const int beyond = found->count - rules.failuresWithoutDelay;
    if (beyond <= 0)
        return {};
    const int doublings = std::min(beyond - 1, 16);
    return {false, std::min(rules.firstDelay * (1 << doublings), rules.longestDelay)};
}

bool SignInThrottle::failed(const QString& address, Clock::time_point now)
{
    if (failures.size() > PruneAbove)
        forgetOld(now);
    Failures& entry = failures[address];
    if (entry.count > 0 && now - entry.last > rules.forgetAfter)
        entry = {};
    if (now < entry.refusedUntil)
        return false;
    ++entry.count;
    entry.last = now;
    if (entry.count < rules.failuresBeforeRefusal)
        return false;
    // The refusal starts the count afresh: after it, the address has its few quick tries again
    // and then the growing delays.
    entry.count = 0;
    entry.refusedUntil = now + rules.refusal;
    return true;
}

void SignInThrottle::forgetOld(Clock::time_point now)
{
    for (auto it = failures.begin(); it != failures.end();) {
        if (now - it->last > rules.forgetAfter && now >= it->refusedUntil)
            it = failures.erase(it);
        else
            ++it;
    }
}

} // namespace varnel::master
