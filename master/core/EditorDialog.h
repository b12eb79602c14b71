#pragma once
// What the master's editor dialogs share: mode 1 makes a new record ("Neuanlage...  "), mode 2
// changes a stored one ("Ändern...  "). Leaving a record with unsaved changes ("Schließen",
// "Neuanlage") asks first; "Speichern" is the teacher's own answer and stores without asking, and
// a stored record has no unsaved changes left. The question's answers are Yes and No: No goes on
// without storing (an editor closes), so its button must say "Nein", not "Abbrechen". Enter keeps
// the work: the default answer is Yes.
#include "master/core/UserPrompt.h"

#include <QString>

namespace varnel::master::EditorDialog {

inline const QString NewHeader = QStringLiteral("Neuanlage...  ");
inline const QString ChangeHeader = QStringLiteral("Ändern...  ");
inline const QString SaveQuestion = QStringLiteral("Änderungen speichern?");

// Why a save runs: the record is being left (ask first) or "Speichern" was pressed (store).
enum class Saving { Leave, Store };

// True when the teacher wants the changes stored.
inline bool askToSave(UserPrompt& prompt)
{
    return prompt.ask(SaveQuestion, UserPrompt::DefaultAnswer::Yes);
}

} // namespace varnel::master::EditorDialog
