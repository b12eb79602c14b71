#include "master/core/rooms/SeatArea.h"

#include "master/core/rooms/SeatPlacement.h"

#include <algorithm>

namespace varnel::master::rooms {

SeatArea::~SeatArea() = default;

Seat* SeatArea::createSeat()
{
    return new Seat(*this);
}

void SeatArea::place(Seat* seat)
{
    if (!seat || std::find(list.begin(), list.end(), seat) != list.end())
        return;
    list.push_back(seat);
    emit seatAdded(seat);
}

void SeatArea::removeSeat(Seat* seat)
{
    const auto it = std::find(list.begin(), list.end(), seat);
    if (it == list.end())
        return;
    list.erase(it);
    emit seatRemoved(seat);
    seat->deleteLater();
}

void SeatArea::clearSeats()
{
    while (!list.empty())
        removeSeat(list.back());
}

void SeatArea::selectSeat(Seat* seat)
{
    if (!seat || !seat->Editable())
        return;
    for (Seat* other : list)
        if (other != seat)
            other->showSelected(false);
    seat->showSelected(true);
}

Seat* SeatArea::firstSelected() const
{
    for (Seat* seat : list)
        if (seat->Selected)
            return seat;
    return nullptr;
}

Seat* SeatArea::seatNamed(const QString& name) const
{
    for (Seat* seat : list)
        if (seat->name().compare(name, Qt::CaseInsensitive) == 0)
            return seat;
    return nullptr;
}

QString SeatArea::newSeatName() const
{
    for (std::size_t number = list.size() + 1;; ++number) {
        const QString name = QStringLiteral("PC%1").arg(number);
        if (!seatNamed(name))
            return name;
    }
}

void SeatArea::shiftAll(int dx, int dy)
{
    for (Seat* seat : list)
        seat->moveTo(seat->left() + dx, seat->top() + dy);
}

void SeatArea::dropSeatAt(Seat* seat, QPoint wanted)
{
    std::vector<QRect> others;
    for (const Seat* other : list)
        if (other != seat)
            others.push_back(SeatPlacement::rectOf(*other));
    const QPoint place = SeatPlacement::nearestFree(others, wanted, QSize(seat->width(), seat->height()));
    seat->moveTo(place.x(), place.y());
}

} // namespace varnel::master::rooms
