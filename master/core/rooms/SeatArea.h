#pragma once
// The scroll area of seats without its widget: the seats in the order of the area's component
// list (loaded seats in file order, then the seats made since, in the order they were made), the
// selection by double click, seat names and moving all seats. The widget makes one panel per seat
// when `seatAdded` arrives; a removed seat is deleted later, after `seatRemoved`. Main thread only.
#include "master/core/rooms/Seat.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <vector>

namespace varnel::master::rooms {

class SeatArea : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SeatArea() override;

    const std::vector<Seat*>& seats() const { return list; }
    bool isEmpty() const { return list.empty(); }

    // A new seat at the end of the list, with the construction state of a panel; it is announced
    // by `seatAdded` when `place` is called (after its creator has set it up).
    Seat* createSeat();
    void place(Seat* seat);
    // Removes the seat (announced at once, deleted later).
    void removeSeat(Seat* seat);
    // `ClearSeats`: every seat goes.
    void clearSeats();

    // `SelectSeat`: only for an editable seat; every other seat shows its SeatColor and is no longer
    // selected, this one shows its SelColor and is.
    void selectSeat(Seat* seat);
    // The first seat in the list's order that has Selected set, or null.
    Seat* firstSelected() const;

    // A seat of this name, or null.
    Seat* seatNamed(const QString& name) const;
    // `NewSeatName`: "PC" and the number of seats (the new one included); when that name is taken
    // (after a seat was deleted), the next number whose name is free.
    QString newSeatName() const;

    // Moves every seat by (dx, dy), without bound.
    void shiftAll(int dx, int dy);
    // A seat the teacher moved with the mouse to `wanted`: there when it covers no other seat,
    // else at the nearest place where it covers none, so no seat (and no PC) is hidden under it.
    void dropSeatAt(Seat* seat, QPoint wanted);

signals:
    void seatAdded(varnel::master::rooms::Seat* seat);
    void seatRemoved(varnel::master::rooms::Seat* seat);

private:
    std::vector<Seat*> list;
};

} // namespace varnel::master::rooms
