#include "master/core/rooms/SeatPlacement.h"

#include "master/core/rooms/Seat.h"
#include "master/core/rooms/SeatArea.h"

#include <algorithm>
#include <limits>

namespace varnel::master::rooms {

namespace {

bool coversAny(const QRect& rect, const std::vector<QRect>& taken)
{
    return std::any_of(taken.begin(), taken.end(), [&](const QRect& other) { return rect.intersects(other); });
}

} // namespace

QRect SeatPlacement::rectOf(const Seat& seat)
{
    return QRect(seat.left(), seat.top(), seat.width(), seat.height());
}

std::vector<QRect> SeatPlacement::rectsOf(const SeatArea& area)
{
    std::vector<QRect> rects;
    for (const Seat* seat : area.seats())
        rects.push_back(rectOf(*seat));
    return rects;
}

QPoint SeatPlacement::firstFree(const std::vector<QRect>& taken, const std::vector<QRect>& block, int width)
{
    QRect bounds;
    for (const QRect& rect : block)
        bounds |= rect;
    // Below every seat the block always fits, so the search ends there at the latest.
    for (int y = GridStep;; y += GridStep) {
        for (int x = GridStep; x == GridStep || x + bounds.right() < width; x += GridStep) {
            const bool free = std::none_of(block.begin(), block.end(),
                [&](const QRect& rect) { return coversAny(rect.translated(x, y), taken); });
            if (free)
                return QPoint(x, y);
        }
    }
}

QPoint SeatPlacement::nearestFree(const std::vector<QRect>& taken, QPoint wanted, QSize size)
{
    if (!coversAny(QRect(wanted, size), taken))
        return wanted;
    // The nearest free place lies with its edges on the wanted place's or on another seat's.
    std::vector<int> xs{wanted.x()}, ys{wanted.y()};
    for (const QRect& rect : taken) {
        xs.insert(xs.end(), {rect.right() + 1, rect.left() - size.width()});
        ys.insert(ys.end(), {rect.bottom() + 1, rect.top() - size.height()});
    }
    const int leftmost = std::min(0, wanted.x()), topmost = std::min(0, wanted.y());
    QPoint best = wanted;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (int x : xs) {
        for (int y : ys) {
            if (x < leftmost || y < topmost)
                continue;
            const long long dx = x - wanted.x(), dy = y - wanted.y();
            const long long distance = dx * dx + dy * dy;
            if (distance >= bestDistance || coversAny(QRect(QPoint(x, y), size), taken))
                continue;
            best = QPoint(x, y);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace varnel::master::rooms
