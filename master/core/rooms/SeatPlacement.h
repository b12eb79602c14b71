#pragma once
// Where seats go so that none covers another: a new seat, or a block of new rows of seats, takes
// the first free place row by row on the editor's 20-pixel grid; a seat read from a file that
// covers one read before it (layouts stored when new seats landed on top of each other) moves to
// the nearest place where it covers none, so every seat can be seen and reached. Only the shown
// layout changes; the file keeps its rows until the teacher saves. Sizes are those of the seats'
// viewing directions. Pure functions; any thread.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace varnel::master::rooms {

class Seat;
class SeatArea;

struct SeatPlacement {
    static constexpr int GridStep = 20;

    static QRect rectOf(const Seat& seat);
    static std::vector<QRect> rectsOf(const SeatArea& area);

    // The first origin from (20, 20), row by row on the grid, at which no rectangle of `block`
    // (placed relative to the origin) covers one of `taken`. The origins of a row reach as far as
    // the block fits into `width`; a block wider than that starts at the left edge.
    static QPoint firstFree(const std::vector<QRect>& taken, const std::vector<QRect>& block, int width);
    // `wanted` when a seat of `size` there covers none of `taken`, else the nearest such place
    // (touching a seat does not cover it); never left of or above 0 unless `wanted` is.
    static QPoint nearestFree(const std::vector<QRect>& taken, QPoint wanted, QSize size);
};

} // namespace varnel::master::rooms
