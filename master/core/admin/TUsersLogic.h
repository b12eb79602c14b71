#pragma once
// The teacher-account list without its window: the administrator sees and manages every account,
// any other teacher only the own one, which he may change. The list is the own data grid over
// USERS without the password; "Neuanlage" and "Ändern" ask the window for the account dialog, and
// the list is read again when it closes. Main thread only.
#include "master/core/admin/TZEMADODBGridLogic.h"

#include <QObject>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::admin {

class TUsersLogic : public QObject {
    Q_OBJECT

public:
    static inline const QString IdentName = QStringLiteral("PrgUsers");
    static inline const QString ModulName = QStringLiteral("MAIN");
    static inline const QString KeyField = QStringLiteral("USR_LFDNR");
    static inline const QString HelpTopic = QStringLiteral("benutzerverwaltung");

    // Sets the grid's login name, data folder and module word.
    TUsersLogic(TMainObject& main, TZEMADODBGridLogic& grid, QObject* parent = nullptr);

    bool isAdministrator() const;
    // "Neuanlage" is offered to the administrator only; "Löschen" to the administrator on every
    // row but his own.
    bool canCreate() const { return isAdministrator(); }
    bool canDelete(int row) const;
    QString identOf(int row) const;

    // Reads the list again and returns the row to show as current: the row of `currentIdent`
    // (the ident of the row that was current), else 0 (-1 for an empty list).
    int RefreshUsers(const QString& currentIdent);
    // "Neuanlage" and "Ändern": ask for the account dialog (for a change with the row's account
    // loaded into the holder). False when the row's account cannot be loaded.
    void NewDialog();
    bool EditDialog(int row);
    // "Löschen": asks the teacher, then deletes the account with its history copy.
    bool Delete(int row);

signals:
    // Open the account dialog in mode 1 (new) or 2 (change, the holder holds the account).
    void userDialogRequested(int mode, const QString& ident);

private:
    TMainObject& main;
    TZEMADODBGridLogic& grid;
};

} // namespace varnel::master::admin
