#pragma once
// The account dialog without its window: mode 1 makes a new teacher account, mode 2 changes the
// one the holder has loaded. Login name and password are kept in upper case, as the sign-in
// delivers them. In mode 2 the password field holds a stand-in, never the stored hash: left as it
// is, the account keeps its password; typed over, the typed password is hashed and stored. A save
// that fails keeps the dialog open with what was typed. Main thread only.
#include "master/core/EditorDialog.h"

#include <QString>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::admin {

class TUserDlgLogic {
public:
    enum class Field { None, LoginName, Password, FullName };

    static inline const QString& NewHeader = EditorDialog::NewHeader;
    static inline const QString& ChangeHeader = EditorDialog::ChangeHeader;
    static inline const QString& SaveQuestion = EditorDialog::SaveQuestion;
    static inline const QString LoginMissing = QStringLiteral("Anmeldename muss angegeben werden!");
    static inline const QString PasswordMissing = QStringLiteral("Passwort muss angegeben werden!");
    static inline const QString FullNameMissing = QStringLiteral("Voller Name muss angegeben werden!");
    // What the password field shows for a stored password: eight masked characters.
    static inline const QString PasswordStandIn = QStringLiteral("********");

    explicit TUserDlgLogic(TMainObject& main) : main(main) {}

    // `OpenUserDialog`: the mode and the account's ident; fills the fields (mode 2 from the
    // holder's account, which is loaded again).
    void open(int mode, const QString& ident);

    int mode() const { return dialogMode; }
    QString header() const { return dialogMode == 1 ? NewHeader : ChangeHeader; }
    const QString& loginName() const { return login; }
    const QString& password() const { return passwordText; }
    const QString& fullName() const { return full; }
    bool changed() const { return isChanged; }
    // The field to focus after a refused save or a mode change.
    Field focus() const { return focusField; }

    // Edits of the three fields (login name and password become upper case).
    void setLoginName(const QString& text);
    void setPassword(const QString& text);
    void setFullName(const QString& text);

    // `SaveUserIfChanged`: true when the dialog may go on; `saved` tells whether anything was stored.
    bool SaveUserIfChanged();
    bool saved() const { return didSave; }

    // The buttons: true when the dialog closes with OK ("Schließen"), or goes on.
    bool Close() { return SaveUserIfChanged(); }
    bool New();
    bool Save();

private:
    bool refuse(const QString& message, Field field);
    void clear();

    TMainObject& main;
    int dialogMode = 1;
    QString ident;
    QString login, passwordText, full;
    bool passwordTyped = false;
    bool isChanged = false;
    bool didSave = false;
    Field focusField = Field::LoginName;
};

} // namespace varnel::master::admin
