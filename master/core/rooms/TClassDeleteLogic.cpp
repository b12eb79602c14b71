#include "master/core/rooms/TClassDeleteLogic.h"

#include "master/core/TMainObject.h"

namespace varnel::master::rooms {

void TClassDeleteLogic::open(const QString& classIdent)
{
    ident = classIdent.trimmed();
    name.clear();
    others.clear();
    try {
        db::Classes classes(main.Connection());
        if (const auto row = classes.find(ident))
            name = row->sign.trimmed();
        others = classes.byName(ident);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    movePupils = canMove();
    targetClass = others.empty() ? QString() : others.front().ident;
}

bool TClassDeleteLogic::Execute()
{
    if (!main.Prompt().confirm(Question))
        return false;
    try {
        const bool move = movePupils && canMove() && !targetClass.isEmpty();
        db::Classes(main.Connection()).removeClass(ident, move ? std::optional<QString>(targetClass) : std::nullopt);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    return true;
}

} // namespace varnel::master::rooms
