#pragma once
// Where the parts of a seat sit for each viewing direction, and the colours a seat starts with.
// Directions use the seat's own code (0 left, 1 up, 2 right, 3 down); the room files use another
// (SeatRows.h). Colours are signed 32-bit values 0x00BBGGRR, red in the low byte.
#include <QPoint>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace varnel::master::rooms {

using Colour = qint32;

namespace colours {
inline constexpr Colour Navy = 0x800000;
inline constexpr Colour Grey = 0x808080;
inline constexpr Colour LightGreen = 0xB3FFB3;
inline constexpr Colour Red = 0x0000FF;
inline constexpr Colour Yellow = 0x00FFFF;
inline constexpr Colour White = 0xFFFFFF;
inline constexpr Colour Black = 0x000000;
} // namespace colours

enum class LabelAlignment { Left, Centre, Right };

struct SeatGeometry {
    QSize size;
    QPoint picture;      // the 40 x 50 picture box
    QString pictureName; // "Links", "Oben", "Rechts" or "Unten"
    QPoint pcLabel;      // label 1, 74 x 17
    LabelAlignment pcLabelAlignment;
    QPoint pupilLabel;   // label 2, 74 x 17, always left-aligned
    QPoint stateLamp;    // lamp 1, 12 x 12
    QPoint otherLamp;    // lamp 2, 12 x 12
};

inline constexpr QSize PictureBoxSize{40, 50};
inline constexpr QSize LabelSize{74, 17};
inline constexpr QSize LampSize{12, 12};

// The layout of a direction code; none for a code outside 0 to 3.
std::optional<SeatGeometry> seatGeometry(int direction);
// The layout a seat has from its construction on (left-facing).
const SeatGeometry& constructionGeometry();

} // namespace varnel::master::rooms
