#include "master/core/rooms/Seat.h"

#include "master/core/rooms/SeatArea.h"

namespace varnel::master::rooms {

namespace {

std::size_t deleteSubIndex(SeatCommand command)
{
    switch (command) {
    case SeatCommand::DeleteSeat: return 0;
    case SeatCommand::ClearAssignment: return 1;
    case SeatCommand::ClearPC: return 2;
    case SeatCommand::ClearUser: return 3;
    default: return Seat::DeleteSubItemCount;
    }
}

} // namespace

Seat::Seat(SeatArea& area) : QObject(&area), owner(area) {}

void Seat::moveTo(int left, int top)
{
    if (left == x && top == y)
        return;
    x = left;
    y = top;
    emit moved();
}

void Seat::setPCName(const QString& text)
{
    pcName = text;
    emit changed();
}

void Seat::setFirstName(const QString& text)
{
    firstName = text;
    emit changed();
}

void Seat::setLastName(const QString& text)
{
    lastName = text;
    emit changed();
}

void Seat::setHasPC(bool has)
{
    hasPC = has;
    lamp = has ? colours::Red : colours::Grey;
    emit changed();
}

void Seat::setOnline(bool on)
{
    online = on;
    lamp = on ? colours::Yellow : hasPC ? colours::Red : colours::Grey;
    emit changed();
}

void Seat::setFontColor(Colour colour)
{
    fontColor = colour;
    shownFont = colour;
    emit changed();
}

void Seat::setSeatColor(Colour colour)
{
    seatColor = colour;
    shownBackground = colour;
    emit changed();
}

void Seat::SetEditable(bool on)
{
    editable = on;
    applyEditable();
    emit changed();
}

void Seat::applyEditable()
{
    for (SeatMenuItem item : {SeatMenuItem::Delete, SeatMenuItem::Direction, SeatMenuItem::Colours})
        menuItem(item).enabled = editable;
    for (SeatMenuItem item : {SeatMenuItem::Snapshot, SeatMenuItem::Vnc, SeatMenuItem::Message, SeatMenuItem::Collect})
        menuItem(item).enabled = !editable;
}

void Seat::SetDirection(quint8 code)
{
    direction = code;
    checked = -1;
    if (const auto layout = seatGeometry(code)) {
        shape = *layout;
        checked = code;
    }
    emit changed();
}

bool Seat::deleteSubItemEnabled(SeatCommand command) const
{
    const std::size_t i = deleteSubIndex(command);
    return i < deleteSubItems.size() && deleteSubItems[i];
}

void Seat::setDeleteSubItemEnabled(SeatCommand command, bool enabled)
{
    const std::size_t i = deleteSubIndex(command);
    if (i < deleteSubItems.size())
        deleteSubItems[i] = enabled;
}

void Seat::showSelected(bool selected)
{
    Selected = selected;
    shownBackground = selected ? SelColor : seatColor;
    hand = selected;
    emit changed();
}

void Seat::setMarked(bool on)
{
    if (on == isMarked)
        return;
    isMarked = on;
    if (on) {
        unmarkedBackground = shownBackground;
        unmarkedFont = shownFont;
        shownBackground = colours::Red;
        shownFont = colours::White;
    } else {
        shownBackground = unmarkedBackground;
        shownFont = unmarkedFont;
    }
    emit changed();
}

void Seat::run(SeatCommand command)
{
    switch (command) {
    case SeatCommand::DeleteSeat:
        owner.removeSeat(this);
        return;
    case SeatCommand::ClearAssignment:
        firstName.clear();
        lastName.clear();
        [[fallthrough]];
    case SeatCommand::ClearPC:
        PCIdent.clear();
        OnlineIP.clear();
        pcName.clear();
        setHasPC(false);
        return;
    case SeatCommand::ClearUser:
        firstName.clear();
        lastName.clear();
        emit changed();
        return;
    case SeatCommand::FaceLeft: SetDirection(0); return;
    case SeatCommand::FaceUp: SetDirection(1); return;
    case SeatCommand::FaceRight: SetDirection(2); return;
    case SeatCommand::FaceDown: SetDirection(3); return;
    case SeatCommand::Snapshot: emit snapshotRequested(this); return;
    case SeatCommand::Vnc: emit vncRequested(this); return;
    case SeatCommand::Message: emit messageRequested(this); return;
    case SeatCommand::Collect: emit collectRequested(this); return;
    }
}

bool Seat::takeDrop(const QString& sourceName, const QStringList& row)
{
    if (row.isEmpty())
        return false;
    if (sourceName == QLatin1String("PC")) {
        pcName = row.value(1);
        PCIdent = row.value(2);
        setHasPC(true);
        return true;
    }
    if (sourceName == QLatin1String("User")) {
        const QString first = row.value(0), last = row.value(1);
        const auto seats = [&](const Seat* seat) { return seat->firstName == first && seat->lastName == last; };
        // Another pupil's seat is taken: the teacher frees it first ("Benutzer löschen").
        if (!seats(this) && (!firstName.isEmpty() || !lastName.isEmpty()))
            return false;
        // One seat per pupil and plan: the pupil leaves the seat it had.
        for (Seat* other : owner.seats()) {
            if (other != this && seats(other)) {
                other->firstName.clear();
                other->lastName.clear();
                emit other->changed();
            }
        }
        firstName = first;
        lastName = last;
        emit changed();
        return true;
    }
    return false;
}

} // namespace varnel::master::rooms
