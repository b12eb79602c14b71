#include "master/core/TFirstAdminLogic.h"

namespace varnel::master {

bool TFirstAdminLogic::Create(const QString& loginName, const QString& password, const QString& repeated)
{
    if (loginName.trimmed().isEmpty()) {
        main.Prompt().information(AdminLoginMissingMessage);
        return false;
    }
    if (password.trimmed().isEmpty()) {
        main.Prompt().information(AdminPasswordMissingMessage);
        return false;
    }
    if (password != repeated) {
        main.Prompt().information(AdminPasswordMismatchMessage);
        return false;
    }
    try {
        if (!main.CreateAdministrator(loginName.trimmed(), password))
            return false;
        // Who has just chosen the password, twice, is signed in with it: not asked a third time.
        if (main.Users().Load(main.AdminIdent))
            main.SignedInUser = main.Users().User;
        return true;
    } catch (const std::exception& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
        return false;
    }
}

} // namespace varnel::master
