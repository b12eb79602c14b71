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
        return main.CreateAdministrator(loginName.trimmed(), password);
    } catch (const std::exception& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
        return false;
    }
}

} // namespace varnel::master
