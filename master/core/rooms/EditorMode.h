#pragma once
// What the master's record editors share: mode 1 (new, "Neuanlage...  ") or mode 2 (change,
// "Ändern...  "), a changed flag that opening and a successful save reset, and the question
// asked before unsaved changes would be left ("Schließen", "Neuanlage"); "Speichern" itself
// stores without asking. A save that wrote nothing leaves the mode as it was, so an editor in
// mode 1 never goes on to change a row that does not exist.
#include "master/core/EditorDialog.h"

#include <QString>

namespace varnel::master::rooms {

class EditorMode {
public:
    static inline const QString& NewHeader = EditorDialog::NewHeader;
    static inline const QString& ChangeHeader = EditorDialog::ChangeHeader;
    static inline const QString& SaveQuestion = EditorDialog::SaveQuestion;
    static inline const QString HelpTopic = QStringLiteral("benutzerverwaltung");

    int mode() const { return editMode; }
    QString header() const { return editMode == 1 ? NewHeader : ChangeHeader; }
    bool changed() const { return isChanged; }
    void markChanged() { isChanged = true; }
    // True when the last save stored the record.
    bool wrote() const { return didWrite; }

protected:
    void reset(int mode)
    {
        editMode = mode == 2 ? 2 : 1;
        isChanged = false;
        didWrite = false;
    }
    // The first steps of every save: nothing to do when nothing is unsaved, or when the teacher,
    // asked first, says No.
    bool wantsToWrite(UserPrompt& prompt, EditorDialog::Saving saving)
    {
        didWrite = false;
        return isChanged && (saving == EditorDialog::Saving::Store || EditorDialog::askToSave(prompt));
    }
    void written()
    {
        editMode = 2;
        didWrite = true;
        isChanged = false;
    }

    int editMode = 1;
    bool isChanged = false;
    bool didWrite = false;
};

} // namespace varnel::master::rooms
