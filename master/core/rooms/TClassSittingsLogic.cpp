#include "master/core/rooms/TClassSittingsLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/rooms/PlanFiles.h"
#include "master/core/rooms/SeatRows.h"

#include <QFile>

namespace varnel::master::rooms {

TClassSittingsLogic::TClassSittingsLogic(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject), pair(mainObject)
{
}

void TClassSittingsLogic::PrepareEditor()
{
    pair.fillBoxes();
    FillPupilTree();
    LoadPlan();
}

void TClassSittingsLogic::FillPupilTree()
{
    pupilRows.clear();
    try {
        pupilRows = db::Classes(main.Connection()).pupilsByName(pair.classIdent());
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
}

void TClassSittingsLogic::LoadPlan()
{
    seats.clearSeats();
    std::optional<QString> file;
    try {
        file = pair.fileIdent();
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return;
    }
    if (!file)
        return;
    const QString path = checkedPlanFilePath(main.DataDir, *file, main.Prompt());
    if (path.isEmpty())
        return;
    if (!QFile::exists(path))
        return; // no layout yet: an empty plan, as the room has no seats
    try {
        CreateSeatsFromRows(seats, readSeatFile(path), SeatVariant::SeatPlanEditor);
    } catch (const SeatFileError& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
    }
}

bool TClassSittingsLogic::SavePlan()
{
    if (!pair.isComplete())
        return false;
    try {
        db::Rooms rooms(main.Connection());
        QString file = rooms.planFile(pair.roomIdent(), pair.classIdent()).value_or(QString());
        const bool isNew = file.isEmpty();
        if (isNew)
            file = main.NewIdent();
        const QString path = checkedPlanFilePath(main.DataDir, file, main.Prompt());
        if (path.isEmpty())
            return false;
        WriteSeatRows(seats, path);
        if (isNew)
            rooms.insertPlan(file, pair.roomIdent(), pair.classIdent());
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    } catch (const SeatFileError& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

void TClassSittingsLogic::Change(const QString& roomIdent, const QString& classIdent)
{
    SavePlan();
    pair.choose(roomIdent, classIdent);
    LoadPlan();
    FillPupilTree();
}

} // namespace varnel::master::rooms
