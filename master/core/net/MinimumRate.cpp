#include "master/core/net/MinimumRate.h"

#include <algorithm>

namespace varnel::master::net {

void MinimumRateClock::restart(std::size_t bytes)
{
    received = bytes;
    started.start();
}

int MinimumRateClock::msLeft() const
{
    const qint64 earnedMs = rate.grace.count()
        + static_cast<qint64>(received * 1000 / std::max<std::size_t>(rate.bytesPerSecond, 1));
    const qint64 leftMs = earnedMs - (started.isValid() ? started.elapsed() : 0);
    if (leftMs <= 0)
        return 0;
    return static_cast<int>(std::min<qint64>(leftMs, 24 * 3600 * 1000));
}

} // namespace varnel::master::net
