#pragma once
// The room and class whose seat plan a plan window shows: the room box (all rooms by name) and
// the class box (all classes by name), the first of each chosen when the window prepares itself,
// and the file to show for the pair: the pair's seat plan when one exists, else the room's
// layout. Shared by the seat plan editor and the live seat plan. Main thread only.
#include "master/core/db/Classes.h"
#include "master/core/db/Rooms.h"

#include <QString>

#include <optional>
#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::rooms {

class PlanChoice {
public:
    explicit PlanChoice(TMainObject& main) : main(main) {}

    // `FillRoomBox` and `FillClassBoxOfPlan`, the first of each chosen (empty without any).
    void fillBoxes();
    const std::vector<db::RoomRow>& rooms() const { return roomList; }
    const std::vector<db::ClassRow>& classes() const { return classList; }

    // The pair whose plan is shown; it changes only with `fillBoxes` and `choose`.
    const QString& roomIdent() const { return room; }
    const QString& classIdent() const { return schoolClass; }
    void choose(const QString& roomIdent, const QString& classIdent);
    bool isComplete() const { return !room.isEmpty() && !schoolClass.isEmpty(); }

    // The ident of the file to show for the pair (trimmed): the plan's SPL_FILE, else the room's
    // ROM_FILE; none without such a room. Throws db::DatabaseError.
    std::optional<QString> fileIdent();

private:
    TMainObject& main;
    std::vector<db::RoomRow> roomList;
    std::vector<db::ClassRow> classList;
    QString room;
    QString schoolClass;
};

} // namespace varnel::master::rooms
