#include "master/core/net/MinimumRate.h"

#include <algorithm>

namespace varnel::master::net {

namespace {
// The window's arrivals are kept in slices of an eighth of the window, each counted from its first
// byte; a slice leaves the window with its last byte, so the window is measured at most a slice's
// length in the peer's favour, whatever came before.
constexpr qint64 SlicesPerWindow = 8;
} // namespace

qint64 MinimumRateClock::now() const
{
    return clock.isValid() ? clock.elapsed() : 0;
}

void MinimumRateClock::restart(std::size_t bytes)
{
    clock.start();
    restartAt(0, bytes);
}

void MinimumRateClock::arrived(std::size_t bytes)
{
    arrivedAt(now(), bytes);
}

int MinimumRateClock::msLeft() const
{
    return msLeftAt(now());
}

void MinimumRateClock::restartAt(qint64 nowMs, std::size_t bytes)
{
    startedMs = lastArrivalMs = nowMs;
    received = 0;
    slices.clear();
    if (bytes > 0)
        arrivedAt(nowMs, bytes);
}

void MinimumRateClock::arrivedAt(qint64 nowMs, std::size_t bytes)
{
    if (bytes == 0)
        return;
    received += bytes;
    lastArrivalMs = nowMs;
    dropOlderThan(nowMs);
    const qint64 sliceMs = std::max<qint64>(rate.window.count() / SlicesPerWindow, 1);
    // A slice ends a slice's length after its first byte, however often bytes come: a slice that
    // grew with every byte of a trickle would keep an opening burst in the window for ever.
    if (!slices.empty() && nowMs - slices.back().firstMs < sliceMs) {
        slices.back().lastMs = nowMs;
        slices.back().bytes += bytes;
    } else {
        slices.push_back({nowMs, nowMs, bytes});
    }
}

void MinimumRateClock::dropOlderThan(qint64 nowMs)
{
    while (!slices.empty() && slices.front().lastMs <= nowMs - rate.window.count())
        slices.pop_front();
}

std::size_t MinimumRateClock::needed() const
{
    return static_cast<std::size_t>(rate.bytesPerSecond * static_cast<std::size_t>(rate.window.count()) / 1000);
}

int MinimumRateClock::msLeftAt(qint64 nowMs) const
{
    const qint64 window = rate.window.count();
    // Nothing received for a whole window.
    qint64 deadline = lastArrivalMs + window;
    // The first moment, from one window after the start on, at which the window holds less than
    // it must if nothing more comes: the sum only falls as slices leave it.
    const std::size_t need = needed();
    if (need > 0) {
        std::size_t inWindow = 0;
        for (const Slice& slice : slices)
            if (slice.lastMs > nowMs - window)
                inWindow += slice.bytes;
        qint64 tooSlow = nowMs;
        for (const Slice& slice : slices) {
            if (inWindow < need)
                break;
            if (slice.lastMs <= nowMs - window)
                continue;
            inWindow -= slice.bytes;
            tooSlow = slice.lastMs + window;
        }
        deadline = std::min(deadline, std::max(tooSlow, startedMs + window));
    }
    const qint64 leftMs = deadline - nowMs;
    if (leftMs <= 0)
        return 0;
    return static_cast<int>(std::min<qint64>(leftMs, 24 * 3600 * 1000));
}

} // namespace varnel::master::net
