#include "master/core/admin/TUserDlgLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/db/UserAccounts.h"

namespace varnel::master::admin {

void TUserDlgLogic::clear()
{
    login.clear();
    passwordText.clear();
    full.clear();
    passwordTyped = false;
}

void TUserDlgLogic::open(int mode, const QString& accountIdent)
{
    clear();
    dialogMode = mode == 2 ? 2 : 1;
    ident = dialogMode == 2 ? accountIdent : QString();
    if (dialogMode == 2 && main.Users().Load(ident)) {
        const db::TUser& user = main.Users().User;
        login = user.USR_LOGINNAME;
        passwordText = user.USR_PASSWORD.isEmpty() ? QString() : PasswordStandIn;
        full = user.USR_FULLNAME;
    }
    focusField = Field::LoginName;
    isChanged = false;
    didSave = false;
}

void TUserDlgLogic::setLoginName(const QString& text)
{
    if (text.toUpper() == login)
        return;
    login = text.toUpper();
    isChanged = true;
}

void TUserDlgLogic::setPassword(const QString& text)
{
    if (text.toUpper() == passwordText)
        return;
    passwordText = text.toUpper();
    passwordTyped = true;
    isChanged = true;
}

void TUserDlgLogic::setFullName(const QString& text)
{
    if (text == full)
        return;
    full = text;
    isChanged = true;
}

bool TUserDlgLogic::refuse(const QString& message, Field field)
{
    main.Prompt().information(message);
    focusField = field;
    return false;
}

bool TUserDlgLogic::SaveUserIfChanged()
{
    didSave = false;
    if (!isChanged)
        return true;
    if (!EditorDialog::askToSave(main.Prompt()))
        return true;
    if (login.trimmed().isEmpty())
        return refuse(LoginMissing, Field::LoginName);
    if (passwordText.trimmed().isEmpty())
        return refuse(PasswordMissing, Field::Password);
    if (full.trimmed().isEmpty())
        return refuse(FullNameMissing, Field::FullName);
    db::TUsers& holder = main.Users();
    try {
        db::UserAccounts accounts(main.Connection());
        if (accounts.loginNameTaken(login, dialogMode == 2 ? ident : QString())) {
            main.Prompt().information(db::DuplicateMessage);
            focusField = Field::LoginName;
            return false;
        }
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    if (dialogMode == 1) {
        holder.User = {};
    } else if (!holder.Load(ident)) {
        main.Prompt().error(QStringLiteral("error alter user : \rdas Benutzerkonto existiert nicht mehr"));
        return false;
    }
    holder.User.USR_LOGINNAME = login.trimmed();
    holder.User.USR_FULLNAME = full.trimmed();
    if (dialogMode == 1 || passwordTyped)
        holder.SetPassword(passwordText);
    if (!(dialogMode == 1 ? holder.Add() : holder.Alter()))
        return false; // the holder has shown the database's error; what was typed stays
    ident = holder.User.USR_IDENT;
    dialogMode = 2;
    passwordText = PasswordStandIn;
    passwordTyped = false;
    isChanged = false;
    didSave = true;
    return true;
}

bool TUserDlgLogic::New()
{
    if (!SaveUserIfChanged())
        return false;
    clear();
    dialogMode = 1;
    ident.clear();
    isChanged = false;
    focusField = Field::LoginName;
    return true;
}

bool TUserDlgLogic::Save()
{
    if (!SaveUserIfChanged())
        return false;
    focusField = Field::LoginName;
    return true;
}

} // namespace varnel::master::admin
