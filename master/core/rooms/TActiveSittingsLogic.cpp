#include "master/core/rooms/TActiveSittingsLogic.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/rooms/PlanFiles.h"
#include "master/core/rooms/SeatRows.h"

namespace varnel::master::rooms {

TActiveSittingsLogic::TActiveSittingsLogic(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject), pair(mainObject)
{
    connect(&seats, &SeatArea::seatAdded, this, &TActiveSittingsLogic::attach);
    // The lamps follow every sign-in and sign-out the request workers report.
    connect(&main.Events, &MasterEvents::onlineStateChanged, this, &TActiveSittingsLogic::RefreshSeatsOnline);
    connect(&main.Events, &MasterEvents::addressSignedOut, this, &TActiveSittingsLogic::RefreshSeatsOnline);
}

void TActiveSittingsLogic::attach(Seat* seat)
{
    connect(seat, &Seat::snapshotRequested, this, &TActiveSittingsLogic::RequestSnapshot);
    connect(seat, &Seat::vncRequested, this, &TActiveSittingsLogic::RequestVnc);
    connect(seat, &Seat::messageRequested, this, &TActiveSittingsLogic::RequestMessage);
    connect(seat, &Seat::collectRequested, this, &TActiveSittingsLogic::RequestRunningApps); // "Laufende Anwendungen"
}

void TActiveSittingsLogic::PrepareView()
{
    pair.fillBoxes();
    LoadPlan();
}

void TActiveSittingsLogic::Change(const QString& roomIdent, const QString& classIdent)
{
    pair.choose(roomIdent, classIdent);
    LoadPlan();
}

void TActiveSittingsLogic::LoadPlan()
{
    seats.clearSeats();
    try {
        const std::optional<QString> file = pair.fileIdent();
        if (!file)
            return;
        const QString path = checkedPlanFilePath(main.DataDir, *file, main.Prompt());
        if (path.isEmpty())
            return;
        CreateSeatsFromRows(seats, readSeatFile(path), SeatVariant::LivePlan);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return;
    } catch (const SeatFileError& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
        return;
    }
    RefreshSeatsOnline();
    HighlightSeat();
}

void TActiveSittingsLogic::RefreshSeatsOnline()
{
    if (!main.isDatabaseOpen())
        return;
    guarded("the live seat plan's lamps", [this] {
        db::Connected connected(main.Connection());
        for (Seat* seat : seats.seats()) {
            if (!seat->HasPC())
                continue;
            if (const auto row = connected.ofClient(seat->PCIdent)) {
                seat->OnlineIP = row->address;
                seat->OnlineRoom = row->room;
                if (seat->FirstName().isEmpty()) {
                    seat->setFirstName(row->userName);
                    seat->setLastName(QString());
                }
                seat->setOnline(true);
            } else {
                seat->OnlineIP.clear();
                seat->OnlineRoom.clear();
                if (seat->LastName().isEmpty()) {
                    seat->setFirstName(QString());
                    seat->setLastName(QString());
                }
                seat->setOnline(false);
            }
        }
    });
}

void TActiveSittingsLogic::HighlightSeat()
{
    // One PC at a time: the seat marked for an earlier PC shows its own colours again.
    for (Seat* seat : seats.seats())
        seat->setMarked(!markedName.isEmpty() && seat->PCName() == markedName);
}

void TActiveSittingsLogic::closed()
{
    seats.clearSeats();
    main.SittingPlanIntake = false;
}

void TActiveSittingsLogic::deactivated()
{
    main.SittingPlanIntake = false;
}

void TActiveSittingsLogic::SetSnapshotSource(const QString& address, const QString& pcName, const QString& room)
{
    snapshotAddress = address;
    snapshotPC = pcName;
    snapshotRoom = room;
}

void TActiveSittingsLogic::RequestSnapshot(Seat* seat)
{
    if (!seat)
        return;
    SetSnapshotSource(seat->OnlineIP, seat->PCName(), seat->OnlineRoom);
    main.RequestSnapshot(seat->OnlineIP);
}

void TActiveSittingsLogic::ShowSnapshot(const QByteArray& jpeg)
{
    // One picture per request: the big view's answer must not open another.
    main.SittingPlanIntake = false;
    emit bigViewRequested(snapshotAddress, snapshotRoom, snapshotPC, jpeg);
}

void TActiveSittingsLogic::RequestVnc(Seat* seat)
{
    if (seat && !seat->OnlineIP.isEmpty())
        emit vncRequested(seat->OnlineIP, seat->PCName(), seat->OnlineRoom);
}

void TActiveSittingsLogic::RequestRunningApps(Seat* seat)
{
    if (seat)
        main.OpenRunningApps(seat->OnlineIP, seat->OnlineRoom, seat->OnlineRoom + QStringLiteral(" / ") + seat->PCName());
}

void TActiveSittingsLogic::RequestMessage(Seat* seat)
{
    if (seat)
        main.OpenClientMessage(seat->OnlineRoom, seat->PCName());
}

} // namespace varnel::master::rooms
