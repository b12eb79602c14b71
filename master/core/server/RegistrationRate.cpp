#include "master/core/server/RegistrationRate.h"

#include <algorithm>

namespace varnel::master {

namespace {
// Addresses kept before those that have their whole burst again are dropped.
constexpr qsizetype PruneAbove = 4096;
}

bool RegistrationRate::allow(const QString& address, Clock::time_point now)
{
    if (allowances.size() > PruneAbove)
        forgetFull(now);
    const auto known = allowances.constFind(address);
    const double left = known == allowances.cend() ? double(rules.burst) : leftAt(*known, now);
    if (left < 1)
        return false;
    allowances.insert(address, {left - 1, now});
    return true;
}

double RegistrationRate::leftAt(const Allowance& allowance, Clock::time_point now) const
{
    const double regained = std::chrono::duration<double>(now - allowance.at) / rules.perNew;
    return std::min(double(rules.burst), allowance.left + std::max(0.0, regained));
}

void RegistrationRate::forgetFull(Clock::time_point now)
{
    for (auto it = allowances.begin(); it != allowances.end();) {
        if (leftAt(*it, now) >= rules.burst)
            it = allowances.erase(it);
        else
            ++it;
    }
}

} // namespace varnel::master
