#include "master/core/rooms/TClassEditLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/db/Classes.h"

namespace varnel::master::rooms {

void TClassEditLogic::open(int mode, const QString& classIdent)
{
    reset(mode);
    ident = editMode == 2 ? classIdent.trimmed() : QString();
    className.clear();
    if (editMode == 2) {
        try {
            if (const auto row = db::Classes(main.Connection()).find(ident))
                className = row->sign.trimmed();
        } catch (const db::DatabaseError& error) {
            main.Prompt().error(error.message());
        }
    }
}

void TClassEditLogic::setName(const QString& text)
{
    if (text == className)
        return;
    className = text;
    markChanged();
}

bool TClassEditLogic::SaveClass(EditorDialog::Saving saving)
{
    if (!wantsToWrite(main.Prompt(), saving))
        return true;
    if (className.trimmed().isEmpty()) {
        main.Prompt().information(NameMissing);
        return false;
    }
    try {
        db::Classes classes(main.Connection());
        if (editMode == 1) {
            const QString newIdent = main.NewIdent();
            classes.insert({newIdent, className.trimmed()});
            ident = newIdent;
        } else {
            classes.rename(ident, className.trimmed());
        }
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    written();
    emit classesChanged();
    return true;
}

bool TClassEditLogic::New()
{
    if (!SaveClass())
        return false;
    editMode = 1;
    ident.clear();
    className.clear(); // an empty new class holds nothing to save yet
    isChanged = false;
    return true;
}

} // namespace varnel::master::rooms
