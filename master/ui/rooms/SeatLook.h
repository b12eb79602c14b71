#pragma once
// How seats look: the four 40 x 40 pictures of a workplace ("Links", "Oben", "Rechts", "Unten":
// one desk with its screen and chair drawn once, a quarter turn apart) and the 0x00BBGGRR colour
// values as Qt colours.
#include "master/core/rooms/SeatGeometry.h"

#include <QColor>
#include <QPixmap>
#include <QString>

namespace varnel::master::rooms {

// The picture of that name (case-insensitive); a null picture for an unknown name.
QPixmap seatPicture(const QString& name);

QColor toQColor(Colour colour);
Colour fromQColor(const QColor& colour);

} // namespace varnel::master::rooms
