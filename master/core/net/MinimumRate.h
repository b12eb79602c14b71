#pragma once
// The one rule by which the master gives up a transfer from a pupil PC that comes too slowly: after
// a grace time it must have arrived at a minimum rate. A transfer may take the grace time plus one
// second for every `bytesPerSecond` of it that has arrived, so a peer that sends a byte now and
// then cannot keep a connection (and what it holds) for ever, while a large transfer on a slow but
// steady network goes through. The picture intake and the result fetches both use it.
#include <QElapsedTimer>

#include <chrono>
#include <cstddef>

namespace varnel::master::net {

struct MinimumRate {
    std::chrono::milliseconds grace{10000};
    std::size_t bytesPerSecond = 16 * 1024;
};

// The clock of one transfer under a MinimumRate: started when the transfer starts, told of every
// byte that arrives, asked how long the transfer may still take.
class MinimumRateClock {
public:
    explicit MinimumRateClock(MinimumRate rate = {}) : rate(rate) {}

    // A new transfer starts now, with `bytes` of it already there.
    void restart(std::size_t bytes = 0);
    void arrived(std::size_t bytes) { received += bytes; }
    std::size_t bytes() const { return received; }
    // Milliseconds the transfer may still take, at least 1; 0 when it is too slow already.
    int msLeft() const;

private:
    MinimumRate rate;
    QElapsedTimer started;
    std::size_t received = 0;
};

} // namespace varnel::master::net
