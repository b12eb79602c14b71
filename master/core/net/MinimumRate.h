#pragma once
// The one rule by which the master gives up a transfer from a pupil PC that comes too slowly or
// stops: a transfer that receives nothing for `window` is given up, and once it has run that long,
// the bytes of its last `window` must come to `bytesPerSecond` for each second of it. The rate is
// measured over that sliding window, not from the transfer's start, so what a peer sent earlier
// earns it no time when it stalls: a picture that stops one mebibyte short is given up within
// the window, not after a second for each 16 KiB it sent. A large transfer on a slow but steady
// network goes through. The picture intake and the result fetches both use it.
#include <QElapsedTimer>

#include <chrono>
#include <cstddef>
#include <deque>

namespace varnel::master::net {

struct MinimumRate {
    // The window over which the rate is measured; also the grace time at the start and the
    // longest a transfer may receive nothing.
    std::chrono::milliseconds window{10000};
    std::size_t bytesPerSecond = 16 * 1024;
};

// The clock of one transfer under a MinimumRate: started when the transfer starts, told of every
// byte that arrives, asked how long the transfer may still take if nothing more comes. The
// arrivals of the window are kept in a few slices, so a trickle of single bytes costs no memory.
class MinimumRateClock {
public:
    explicit MinimumRateClock(MinimumRate rate = {}) : rate(rate) {}

    // A new transfer starts now, with `bytes` of it already there.
    void restart(std::size_t bytes = 0);
    void arrived(std::size_t bytes);
    std::size_t bytes() const { return received; }
    // Milliseconds the transfer may still take, at least 1; 0 when it is too slow already.
    int msLeft() const;

    // The same with the time given in milliseconds since some fixed point, for tests.
    void restartAt(qint64 nowMs, std::size_t bytes = 0);
    void arrivedAt(qint64 nowMs, std::size_t bytes);
    int msLeftAt(qint64 nowMs) const;

private:
    struct Slice {
        qint64 firstMs;    // when its first byte came
        qint64 lastMs;     // when its last byte came
        std::size_t bytes;
    };

    qint64 now() const;
    void dropOlderThan(qint64 nowMs);
    // The bytes the window must hold.
    std::size_t needed() const;

    MinimumRate rate;
    QElapsedTimer clock;
    qint64 startedMs = 0;
    qint64 lastArrivalMs = 0;
    std::size_t received = 0;
    std::deque<Slice> slices; // the arrivals of the last window, oldest first
};

} // namespace varnel::master::net
