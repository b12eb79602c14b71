#pragma once
// The subject-area dialog ("Sachgebiete") without its window: mode 1 makes a new subject area of
// the signed-in teacher, mode 2 renames one of his. The modified mark is set by every change of
// the name and cleared only when the dialog is opened, so "Schließen" after a save asks again.
// Main thread only.
#include "master/core/EditorDialog.h"

#include <QString>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::lessons {

class TThemeTypeLogic {
public:
    static inline const QString& NewHeader = EditorDialog::NewHeader;
    static inline const QString& ChangeHeader = EditorDialog::ChangeHeader;
    static inline const QString& SaveQuestion = EditorDialog::SaveQuestion;
    static inline const QString NameMissing = QStringLiteral("Die Bezeichnung muss angegeben werden!");

    explicit TThemeTypeLogic(TMainObject& main) : main(main) {}

    // `EditSubjectArea`: mode 1 new (the ident is not used), mode 2 the subject area of that ident.
    void open(int mode, const QString& ident);

    int mode() const { return dialogMode; }
    QString header() const { return dialogMode == 1 ? NewHeader : ChangeHeader; }
    const QString& ident() const { return areaIdent; }
    const QString& name() const { return nameText; }
    bool changed() const { return isChanged; }
    // True once something was stored since the dialog was opened: it then closes with OK.
    bool savedSinceOpen() const { return anySaved; }

    void setName(const QString& text);

    // The save step; true when the caller may go on. Database errors are shown and give false.
    bool SaveIfChanged();
    // The buttons: "Schließen" (true closes with OK), "Neuanlage", "Speichern".
    bool Close() { return SaveIfChanged(); }
    bool New();
    bool Save() { return SaveIfChanged(); }

private:
    TMainObject& main;
    int dialogMode = 1;
    QString areaIdent;
    QString nameText;
    bool isChanged = false;
    bool anySaved = false;
};

} // namespace varnel::master::lessons
