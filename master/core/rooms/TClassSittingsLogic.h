#pragma once
// The seat plan editor without its window: the plan of a room and a class (or, until the pair
// has one, the room's layout) on a SeatArea, the class's pupils to drag onto seats, and the
// plan stored under the pair on "Schließen" and "Wechseln" (a new pair gets its SITTINGPLAN row
// and ".rom" file on its first store). Of the seats' edit commands only "Benutzer löschen" is
// offered; seats may be moved. A missing file gives an empty plan without a message; a damaged
// one, or a row whose file ident is not well formed, is reported and gives no seats. Main
// thread only.
#include "master/core/EditorDialog.h"
#include "master/core/rooms/PlanChoice.h"
#include "master/core/rooms/SeatArea.h"

#include <QObject>

namespace varnel::master::rooms {

class TClassSittingsLogic : public QObject {
    Q_OBJECT

public:
    static inline const QString& Header = EditorDialog::ChangeHeader;

    explicit TClassSittingsLogic(TMainObject& main, QObject* parent = nullptr);

    SeatArea& area() { return seats; }
    PlanChoice& choice() { return pair; }
    // `FillPupilTree`: the pupils of the shown class by Name, then Vorname.
    const std::vector<db::PupilRow>& pupils() const { return pupilRows; }

    // `PrepareEditor`: the boxes, the first room and class, their pupils and plan.
    void PrepareEditor();
    void FillPupilTree();
    void LoadPlan();
    // `SavePlan`: only with a room and a class; never asks. True when the plan was stored.
    bool SavePlan();
    // "Schließen": stores the plan; "Wechseln": stores it, then shows the pair chosen in the boxes.
    void Close() { SavePlan(); }
    void Change(const QString& roomIdent, const QString& classIdent);
    // Every close: the seats go.
    void closed() { seats.clearSeats(); }

private:
    TMainObject& main;
    SeatArea seats;
    PlanChoice pair;
    std::vector<db::PupilRow> pupilRows;
};

} // namespace varnel::master::rooms
