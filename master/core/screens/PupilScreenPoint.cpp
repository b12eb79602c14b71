#include "master/core/screens/PupilScreenPoint.h"

#include <algorithm>
#include <cstdint>

namespace varnel::master {

namespace {

// The pupil's pixel under the view's pixel `offset` of a picture `drawnLength` long that shows
// `screenLength` pixels.
int scaled(int offset, int drawnLength, int screenLength)
{
    const std::int64_t point = std::int64_t(offset) * screenLength / drawnLength;
    return int(std::clamp<std::int64_t>(point, 0, screenLength - 1));
}

} // namespace

std::optional<QPoint> pupilScreenPoint(QPoint inView, QRect drawn, QSize screen)
{
    if (drawn.isEmpty() || screen.isEmpty() || !drawn.contains(inView))
        return std::nullopt;
    return QPoint(scaled(inView.x() - drawn.x(), drawn.width(), screen.width()),
        scaled(inView.y() - drawn.y(), drawn.height(), screen.height()));
}

} // namespace varnel::master
