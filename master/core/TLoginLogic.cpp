#include "master/core/TLoginLogic.h"

namespace varnel::master {

bool TLoginLogic::CheckSignIn(const QString& loginName, const QString& password)
{
    try {
        const QString ident = main.Users().FindSignIn(loginName, password);
        if (ident.isEmpty()) {
            main.Prompt().information(SignInFailedMessage);
            return false;
        }
        if (main.Users().Load(ident))
            main.SignedInUser = main.Users().User;
        return true;
    } catch (const std::exception& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
        return false;
    }
}

} // namespace varnel::master
