#include "master/core/rooms/SeatGeometry.h"

#include <array>

namespace varnel::master::rooms {

namespace {

using A = LabelAlignment;

const std::array<SeatGeometry, 4>& geometries()
{
    static const std::array<SeatGeometry, 4> table{{
        {{120, 42}, {1, 1}, QStringLiteral("Links"), {44, 6}, A::Left, {44, 22}, {25, 8}, {25, 22}},
        {{80, 70}, {20, 1}, QStringLiteral("Oben"), {2, 42}, A::Centre, {2, 54}, {25, 25}, {41, 25}},
        {{120, 42}, {79, 1}, QStringLiteral("Rechts"), {2, 6}, A::Right, {2, 22}, {82, 8}, {82, 22}},
        {{80, 70}, {20, 29}, QStringLiteral("Unten"), {2, 2}, A::Centre, {2, 16}, {25, 34}, {41, 34}},
    }};
    return table;
}

} // namespace

std::optional<SeatGeometry> seatGeometry(int direction)
{
    if (direction < 0 || direction > 3)
        return std::nullopt;
    return geometries()[std::size_t(direction)];
}

const SeatGeometry& constructionGeometry()
{
    return geometries()[0];
}

} // namespace varnel::master::rooms
