#include "master/core/rooms/TClassesGrridLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/admin/ShippedLayouts.h"
#include "master/core/db/Classes.h"

namespace varnel::master::rooms {

namespace {

QString keyOf(const admin::TZEMADODBGridLogic& grid, int row, const QString& field)
{
    if (row < 0)
        return {};
    return grid.model().fieldValue(row, field).toString().trimmed();
}

} // namespace

TClassesGrridLogic::TClassesGrridLogic(TMainObject& mainObject, admin::TZEMADODBGridLogic& classGrid,
    admin::TZEMADODBGridLogic& pupilGrid, QObject* parent)
    : QObject(parent), main(mainObject), classes(classGrid), pupils(pupilGrid)
{
    admin::installShippedLayouts(main.DataDir);
    for (admin::TZEMADODBGridLogic* grid : {&classes, &pupils})
        grid->setup(main.SignedInUser.USR_LOGINNAME, main.DataDir, ModulName);
}

QString TClassesGrridLogic::classOf(int classRow) const
{
    return keyOf(classes, classRow, ClassKey);
}

QString TClassesGrridLogic::pupilOf(int pupilRow) const
{
    return keyOf(pupils, pupilRow, PupilKey);
}

int TClassesGrridLogic::RefreshClasses(const QString& currentClass)
{
    admin::GridRows rows;
    try {
        QSqlQuery query = db::Classes(main.Connection()).list();
        rows = admin::GridRows::fromQuery(query);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message() + QLatin1Char('\r') + db::Classes::listStatement());
    }
    return classes.rebind(ClassLayout, ClassKey, std::move(rows), currentClass);
}

int TClassesGrridLogic::RefreshPupils(const QString& classIdent, const QString& currentPupil)
{
    admin::GridRows rows;
    try {
        QSqlQuery query = db::Classes(main.Connection()).pupilList(classIdent);
        rows = admin::GridRows::fromQuery(query);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message() + QLatin1Char('\r') + db::Classes::pupilListStatement());
    }
    return pupils.rebind(PupilLayout, PupilKey, std::move(rows), currentPupil);
}

void TClassesGrridLogic::NewClass()
{
    emit classEditorRequested(1, QString());
}

void TClassesGrridLogic::EditClass(int classRow)
{
    const QString ident = classOf(classRow);
    if (ident.isEmpty())
        NewClass();
    else
        emit classEditorRequested(2, ident);
}

bool TClassesGrridLogic::DeleteClass(int classRow, int pupilRow)
{
    const QString ident = classOf(classRow);
    if (classRow < 0)
        return false;
    if (pupilRow >= 0) {
        emit classDeleteRequested(ident);
        return false; // the list is read again when the dialog closes
    }
    if (!main.Prompt().confirm(DeleteClassQuestion))
        return false;
    try {
        db::Classes(main.Connection()).remove(ident);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    return true;
}

void TClassesGrridLogic::NewPupil(int classRow)
{
    if (classRow < 0) {
        main.Prompt().information(NoClassYet);
        return;
    }
    emit pupilEditorRequested(1, QString(), classOf(classRow));
}

void TClassesGrridLogic::EditPupil(int classRow, int pupilRow)
{
    if (pupilRow < 0)
        return NewPupil(classRow);
    emit pupilEditorRequested(
        2, pupilOf(pupilRow), pupils.model().fieldValue(pupilRow, QStringLiteral("STD_INDEX_CLASS")).toString().trimmed());
}

bool TClassesGrridLogic::DeletePupil(int pupilRow)
{
    if (pupilRow < 0 || !main.Prompt().confirm(DeletePupilQuestion))
        return false;
    try {
        db::Classes(main.Connection()).removePupil(pupilOf(pupilRow));
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    return true;
}

} // namespace varnel::master::rooms
