#include "master/core/rooms/TRoomEditLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/db/Rooms.h"
#include "master/core/rooms/PlanFiles.h"
#include "master/core/rooms/SeatPlacement.h"
#include "master/core/rooms/SeatRows.h"

#include <QFile>

namespace varnel::master::rooms {

TRoomEditLogic::TRoomEditLogic(TMainObject& mainObject, QObject* parent) : QObject(parent), main(mainObject) {}

void TRoomEditLogic::open(int mode, const QString& roomIdent)
{
    reset(mode);
    ident = roomIdent.trimmed();
    seatColour = DefaultSeatColour;
    gridColour = DefaultGridColour;
    selColour = DefaultSelColour;
    fontColour = DefaultFontColour;
    gridVisible = true;
}

void TRoomEditLogic::activate()
{
    roomName.clear();
    pcs.clear();
    try {
        pcs = db::RegisteredClients(main.Connection()).all();
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    if (editMode == 2)
        LoadRoom();
    reset(editMode);
}

void TRoomEditLogic::setName(const QString& text)
{
    if (text == roomName)
        return;
    roomName = text;
    isChanged = true;
}

std::vector<QLine> TRoomEditLogic::gridLines(int width, int height)
{
    std::vector<QLine> lines;
    for (int x = GridStep; x <= width; x += GridStep)
        lines.emplace_back(x, 0, x, height);
    for (int y = GridStep; y <= height; y += GridStep)
        lines.emplace_back(0, y, width, y);
    return lines;
}

Seat* TRoomEditLogic::makeSeat(int left, int top)
{
    Seat* seat = seats.createSeat();
    seat->moveTo(left, top);
    if (toggle)
        seat->SetDirection(quint8(*toggle));
    seat->setSeatColor(seatColour);
    seat->SelColor = selColour;
    seat->setFontColor(fontColour);
    seat->SetEditable(true);
    seat->setOnline(false);
    seat->setHasPC(false);
    // Selected without the selection colour, so the new seat can be moved at once.
    seat->Selected = true;
    seat->setName(seats.newSeatName());
    seats.place(seat);
    return seat;
}

QSize TRoomEditLogic::newSeatSize() const
{
    const std::optional<SeatGeometry> shape = toggle ? seatGeometry(*toggle) : std::nullopt;
    return shape ? shape->size : constructionGeometry().size;
}

Seat* TRoomEditLogic::NewSeat()
{
    isChanged = true;
    const QPoint free = SeatPlacement::firstFree(
        SeatPlacement::rectsOf(seats), {QRect(QPoint(0, 0), newSeatSize())}, AreaWidth);
    return makeSeat(free.x(), free.y());
}

void TRoomEditLogic::CreateRows(int rows, int seatsPerRow)
{
    isChanged = true;
    // Upright seats (up, down) stand 80 apart in a row and rows 100 apart; sideways seats 140 and
    // 42. Without a pressed toggle the seats keep their construction layout, which faces left.
    const bool upright = toggle == 1 || toggle == 3;
    const QSize step = upright ? QSize(80, 100) : QSize(140, 42);
    std::vector<QRect> block;
    for (int row = 0; row < rows; ++row)
        for (int place = 0; place < seatsPerRow; ++place)
            block.emplace_back(QPoint(place * step.width(), row * step.height()), newSeatSize());
    // The whole block goes where none of its seats covers a seat already there.
    const QPoint origin = SeatPlacement::firstFree(SeatPlacement::rectsOf(seats), block, AreaWidth);
    for (const QRect& place : block)
        makeSeat(origin.x() + place.x(), origin.y() + place.y());
}

void TRoomEditLogic::DeleteSelected()
{
    if (Seat* seat = seats.firstSelected()) {
        isChanged = true;
        seats.removeSeat(seat);
    }
}

void TRoomEditLogic::DeleteAll()
{
    if (!main.Prompt().confirm(DeleteAllQuestion))
        return;
    isChanged = true;
    seats.clearSeats();
}

void TRoomEditLogic::Shift(int dx, int dy)
{
    isChanged = true;
    seats.shiftAll(dx, dy);
}

bool TRoomEditLogic::SaveRoom(EditorDialog::Saving saving)
{
    if (!wantsToWrite(main.Prompt(), saving))
        return true;
    if (roomName.trimmed().isEmpty()) {
        main.Prompt().information(NameMissing);
        return false;
    }
    if (!writeRoom())
        return false;
    written();
    return true;
}

bool TRoomEditLogic::writeRoom()
{
    const bool isNew = editMode == 1;
    const QString fileIdent = isNew ? main.NewIdent() : ident;
    const QString path = checkedPlanFilePath(main.DataDir, fileIdent, main.Prompt());
    if (path.isEmpty())
        return false;
    try {
        WriteSeatRows(seats, path);
    } catch (const SeatFileError& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
        return false;
    }
    try {
        db::Rooms rooms(main.Connection());
        if (isNew)
            rooms.insert({fileIdent, roomName.trimmed(), fileIdent});
        else
            rooms.rename(ident, roomName.trimmed());
    } catch (const db::DatabaseError& error) {
        if (isNew)
            QFile::remove(path); // no file without its row
        main.Prompt().error(error.message());
        return false;
    }
    ident = fileIdent;
    return true;
}

bool TRoomEditLogic::New()
{
    if (!SaveRoom())
        return false;
    setName(QString());
    editMode = 1;
    ident.clear();
    return true;
}

bool TRoomEditLogic::Save()
{
    return SaveRoom(EditorDialog::Saving::Store);
}

void TRoomEditLogic::LoadRoom()
{
    std::optional<db::RoomRow> room;
    try {
        room = db::Rooms(main.Connection()).find(ident);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return;
    }
    if (!room)
        return;
    roomName = room->sign.trimmed();
    const QString path = checkedPlanFilePath(main.DataDir, room->file, main.Prompt());
    if (path.isEmpty())
        return;
    try {
        CreateSeatsFromRows(seats, readSeatFile(path), SeatVariant::RoomEditor);
    } catch (const SeatFileError& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
    }
}

} // namespace varnel::master::rooms
