#pragma once
// What the master's editor dialogs share: mode 1 makes a new record, mode 2 changes a stored one,
// and a store is asked for first when the dialog is marked changed.
#include <QString>

namespace varnel::master::admin::EditorDialog {

inline const QString NewHeader = QStringLiteral("Neuanlage...  ");
inline const QString ChangeHeader = QStringLiteral("Ändern...  ");
inline const QString SaveQuestion = QStringLiteral("Änderungen speichern?");

} // namespace varnel::master::admin::EditorDialog
