#pragma once
// The live seat plan without its window: the seat plan of a room and a class (read only), whose
// lamps follow the pupil PCs signing in and out (yellow while signed in, with the signed-in user
// shown where the plan puts no pupil), and the seats' four actions: a snapshot of the PC's screen
// (asked with `GiveScreen` while `SittingPlanIntake` routes the answer here), VNC, a message and
// the running applications. The seat of a PC named by the lesson view is marked (red background,
// white text). Nothing waits: commands go through the shared command queue. Main thread only.
#include "master/core/EditorDialog.h"
#include "master/core/rooms/PlanChoice.h"
#include "master/core/rooms/SeatArea.h"

#include <QByteArray>
#include <QObject>

namespace varnel::master::rooms {

class TActiveSittingsLogic : public QObject {
    Q_OBJECT

public:
    static inline const QString& Header = EditorDialog::ChangeHeader;

    explicit TActiveSittingsLogic(TMainObject& main, QObject* parent = nullptr);

    SeatArea& area() { return seats; }
    PlanChoice& choice() { return pair; }

    // `ShowPlanFor`'s part without the window: the PC name to mark (empty: none).
    void setMarkedPC(const QString& pcName) { markedName = pcName; }
    const QString& markedPC() const { return markedName; }

    // `PrepareView` (first showing after being hidden): the boxes, the first room and class, the plan.
    void PrepareView();
    // "Wechseln": the pair chosen in the boxes.
    void Change(const QString& roomIdent, const QString& classIdent);
    // Reads the plan's file; a failure is reported and gives no seats.
    void LoadPlan();
    // The lamps, addresses and signed-in users of the seats from the signed-in PCs (db::Connected).
    void RefreshSeatsOnline();
    // Marks the seats of the PC to mark, and only those (each activation).
    void HighlightSeat();
    // Every close: the seats go; the intake flag is cleared.
    void closed();
    // The window stopped being the active one: pictures go to the other views again.
    void deactivated();

    // The seats' actions (also callable for tests without a menu).
    void RequestSnapshot(Seat* seat);
    void SetSnapshotSource(const QString& address, const QString& pcName, const QString& room);
    // `ShowSnapshot`: a picture that arrived while `SittingPlanIntake` was set.
    void ShowSnapshot(const QByteArray& jpeg);
    void RequestVnc(Seat* seat);
    void RequestMessage(Seat* seat);
    // "Laufende Anwendungen" of the seat's PC (an offline PC is told as unreachable).
    void RequestRunningApps(Seat* seat);

signals:
    // Open a big view for this one picture, captioned room + " / " + PC name.
    void bigViewRequested(const QString& address, const QString& room, const QString& pcName, const QByteArray& jpeg);
    // Start the PC's VNC server and open the VNC window for it a second later.
    void vncRequested(const QString& address, const QString& pcName, const QString& room);

private:
    void attach(Seat* seat);

    TMainObject& main;
    SeatArea seats;
    PlanChoice pair;
    QString markedName;
    QString snapshotAddress, snapshotPC, snapshotRoom;
};

} // namespace varnel::master::rooms
