#pragma once
// The viewer of a room's stored program tree ("Registrierte Programme") without its window: the
// tree and its icons from "<room>.prg", and "Löschen", which removes the room's PRGTREE and ICONS
// rows after the teacher's Yes; the file stays, so the viewer shows the tree again next time.
// Main thread only.
#include "master/core/server/RoomProgramTree.h"

#include <QString>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::admin {

class TRegApplicationLogic {
public:
    static inline const QString DeleteQuestion = QStringLiteral("Sind Sie sicher, dass Sie die Registrierung löschen wollen?");

    explicit TRegApplicationLogic(TMainObject& main) : main(main) {}

    // `ShowProgramTree`'s loading: a missing or unreadable file leaves the tree empty.
    void load(const QString& room);
    // "Löschen": true when the rows were deleted.
    bool Delete();

    const QString& room() const { return shownRoom; }
    const RoomProgramTree& programTree() const { return tree; }

private:
    TMainObject& main;
    QString shownRoom;
    RoomProgramTree tree;
};

} // namespace varnel::master::admin
