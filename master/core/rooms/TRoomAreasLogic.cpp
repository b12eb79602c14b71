#include "master/core/rooms/TRoomAreasLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/admin/ShippedLayouts.h"
#include "master/core/db/Rooms.h"
#include "master/core/rooms/PlanFiles.h"

#include <QFile>

namespace varnel::master::rooms {

TRoomAreasLogic::TRoomAreasLogic(TMainObject& mainObject, admin::TZEMADODBGridLogic& gridLogic, QObject* parent)
    : QObject(parent), main(mainObject), grid(gridLogic)
{
    admin::installShippedLayouts(main.DataDir);
    grid.setup(main.SignedInUser.USR_LOGINNAME, main.DataDir, ModulName);
}

QString TRoomAreasLogic::identOf(int row) const
{
    if (row < 0)
        return {};
    return grid.model().fieldValue(row, KeyField).toString().trimmed();
}

int TRoomAreasLogic::RefreshRooms(const QString& currentIdent)
{
    admin::GridRows rows;
    try {
        QSqlQuery query = db::Rooms(main.Connection()).list();
        rows = admin::GridRows::fromQuery(query);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message() + QLatin1Char('\r') + db::Rooms::listStatement());
    }
    return grid.rebind(IdentName, KeyField, std::move(rows), currentIdent);
}

void TRoomAreasLogic::New()
{
    emit roomEditorRequested(1, QString());
}

void TRoomAreasLogic::Edit(int row)
{
    if (row >= 0)
        emit roomEditorRequested(2, identOf(row));
}

void TRoomAreasLogic::EditOrNew(int row)
{
    if (identOf(row).isEmpty())
        New();
    else
        Edit(row);
}

bool TRoomAreasLogic::Delete(int row)
{
    const QString ident = identOf(row);
    if (row < 0 || !main.Prompt().confirm(DeleteQuestion))
        return false;
    const QString file = grid.model().fieldValue(row, QStringLiteral("ROM_FILE")).toString();
    const QString path = checkedPlanFilePath(main.DataDir, file, main.Prompt());
    if (!path.isEmpty())
        QFile::remove(path); // a file that cannot be deleted stays; the room goes
    try {
        db::Rooms(main.Connection()).remove(ident);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    return true;
}

} // namespace varnel::master::rooms
