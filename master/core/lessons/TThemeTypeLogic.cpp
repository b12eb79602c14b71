#include "master/core/lessons/TThemeTypeLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/db/Lessons.h"
#include "master/core/db/Stamps.h"

namespace varnel::master::lessons {

void TThemeTypeLogic::open(int mode, const QString& ident)
{
    nameText.clear();
    dialogMode = mode == 2 ? 2 : 1;
    areaIdent.clear();
    if (dialogMode == 2) {
        areaIdent = ident;
        try {
            if (const auto area = db::Lessons(main.Connection()).subjectArea(ident, main.SessionIdent()))
                nameText = area->sign.trimmed();
        } catch (const db::DatabaseError& error) {
            main.Prompt().error(error.message());
        }
    }
    isChanged = false;
    anySaved = false;
}

void TThemeTypeLogic::setName(const QString& text)
{
    nameText = text;
    isChanged = true;
}

bool TThemeTypeLogic::SaveIfChanged()
{
    if (!isChanged)
        return true;
    if (!EditorDialog::askToSave(main.Prompt()))
        return true;
    if (nameText.trimmed().isEmpty()) {
        main.Prompt().information(NameMissing);
        return false;
    }
    try {
        db::Lessons lessons(main.Connection());
        if (dialogMode == 1) {
            const QString ident = db::makeIdent();
            lessons.addSubjectArea(ident, main.SessionIdent(), db::currentStamp(), nameText);
            areaIdent = ident;
        } else {
            lessons.changeSubjectArea(areaIdent, db::currentStamp(), nameText);
        }
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    dialogMode = 2;
    anySaved = true;
    return true;
}

bool TThemeTypeLogic::New()
{
    if (!SaveIfChanged())
        return false;
    nameText.clear();
    dialogMode = 1;
    areaIdent.clear();
    return true;
}

} // namespace varnel::master::lessons
