#include "master/core/rooms/TStudentEditLogic.h"

#include "master/core/TMainObject.h"

#include <QDate>

namespace varnel::master::rooms {

void TStudentEditLogic::open(int mode, const QString& pupilIdent, const QString& classIdent)
{
    reset(mode);
    ident = editMode == 2 ? pupilIdent.trimmed() : QString();
    openedClass = classIdent.trimmed();
    FillClassBox();
    if (editMode == 2) {
        try {
            if (const auto pupil = db::Classes(main.Connection()).findPupil(ident)) {
                pupilName = pupil->name.trimmed();
                pupilVorname = pupil->vorname.trimmed();
                chosenClass = pupil->classIdent.trimmed();
            }
        } catch (const db::DatabaseError& error) {
            main.Prompt().error(error.message());
        }
    }
    isChanged = false;
    focusField = Field::Name;
}

void TStudentEditLogic::FillClassBox()
{
    classList.clear();
    try {
        classList = db::Classes(main.Connection()).byName();
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    chosenClass = openedClass;
    pupilName.clear();
    pupilVorname.clear();
}

void TStudentEditLogic::setName(const QString& text)
{
    if (text == pupilName)
        return;
    pupilName = text;
    markChanged();
}

void TStudentEditLogic::setVorname(const QString& text)
{
    if (text == pupilVorname)
        return;
    pupilVorname = text;
    markChanged();
}

void TStudentEditLogic::chooseClass(const QString& classIdent)
{
    chosenClass = classIdent;
    markChanged();
}

bool TStudentEditLogic::refuse(const QString& message, Field field)
{
    main.Prompt().information(message);
    focusField = field;
    return false;
}

bool TStudentEditLogic::SavePupil(EditorDialog::Saving saving)
{
    if (!wantsToWrite(main.Prompt(), saving))
        return true;
    if (pupilName.trimmed().isEmpty())
        return refuse(NameMissing, Field::Name);
    if (pupilVorname.trimmed().isEmpty())
        return refuse(VornameMissing, Field::Vorname);
    try {
        db::Classes classes(main.Connection());
        db::PupilRow row{ident, pupilName.trimmed(), pupilVorname.trimmed(), chosenClass};
        if (editMode == 1) {
            row.ident = main.NewIdent();
            classes.insertPupil(row, QDate::currentDate());
        } else {
            classes.updatePupil(row);
        }
        ident = row.ident;
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    written();
    emit pupilsChanged();
    return true;
}

bool TStudentEditLogic::New()
{
    if (!SavePupil())
        return false;
    editMode = 1;
    ident.clear();
    FillClassBox();
    return true;
}

} // namespace varnel::master::rooms
