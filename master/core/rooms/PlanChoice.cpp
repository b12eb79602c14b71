#include "master/core/rooms/PlanChoice.h"

#include "master/core/TMainObject.h"

namespace varnel::master::rooms {

void PlanChoice::fillBoxes()
{
    roomList.clear();
    classList.clear();
    try {
        roomList = db::Rooms(main.Connection()).all();
        classList = db::Classes(main.Connection()).byName();
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    choose(roomList.empty() ? QString() : roomList.front().ident,
        classList.empty() ? QString() : classList.front().ident);
}

void PlanChoice::choose(const QString& roomIdent, const QString& classIdent)
{
    room = roomIdent.trimmed();
    schoolClass = classIdent.trimmed();
}

std::optional<QString> PlanChoice::fileIdent()
{
    db::Rooms rooms(main.Connection());
    if (const auto plan = rooms.planFile(room, schoolClass))
        return plan->trimmed();
    if (const auto layout = rooms.find(room))
        return layout->file.trimmed();
    return std::nullopt;
}

} // namespace varnel::master::rooms
