#pragma once
// What the master's editor dialogs share: mode 1 makes a new record ("Neuanlage...  "), mode 2
// changes a stored one ("Ändern...  "), and a store is asked for first when the dialog is marked
// changed. The question's answers are Yes and No: No goes on without storing (an editor closes),
// so its button must say "Nein", not "Abbrechen". Enter keeps the work: the default answer is Yes.
#include "master/core/UserPrompt.h"

#include <QString>

namespace varnel::master::EditorDialog {

inline const QString NewHeader = QStringLiteral("Neuanlage...  ");
inline const QString ChangeHeader = QStringLiteral("Ändern...  ");
inline const QString SaveQuestion = QStringLiteral("Änderungen speichern?");

// True when the teacher wants the changes stored.
inline bool askToSave(UserPrompt& prompt)
{
    return prompt.ask(SaveQuestion, UserPrompt::DefaultAnswer::Yes);
}

} // namespace varnel::master::EditorDialog
