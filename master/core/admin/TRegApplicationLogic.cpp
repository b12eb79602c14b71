#include "master/core/admin/TRegApplicationLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/db/ProgramTrees.h"

namespace varnel::master::admin {

void TRegApplicationLogic::load(const QString& room)
{
    shownRoom = room;
    tree.load(main.DataBaseDir, room);
}

bool TRegApplicationLogic::Delete()
{
    if (shownRoom.isEmpty() || !main.Prompt().confirm(DeleteQuestion))
        return false;
    try {
        db::ProgramTrees(main.Connection()).remove(shownRoom);
        return true;
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
}

} // namespace varnel::master::admin
