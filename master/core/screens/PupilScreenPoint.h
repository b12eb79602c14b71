#pragma once
// Where the teacher points on the pupil's screen. The big view draws the pupil's picture
// somewhere in its picture area: at its own size or shrunk, centred or from the top-left corner,
// scrolled or not. A point of the view belongs to the pupil's screen only through the rectangle
// the picture fills there; a point beside the picture belongs to no point of it.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace varnel::master {

// The point of the pupil's screen (`screen`: its size, which is the picture's own size) under
// `inView`, when the picture fills `drawn` (`inView` and `drawn` in the same coordinates); none
// when `inView` lies outside the picture or nothing is drawn.
std::optional<QPoint> pupilScreenPoint(QPoint inView, QRect drawn, QSize screen);

} // namespace varnel::master
