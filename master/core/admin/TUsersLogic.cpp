#include "master/core/admin/TUsersLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/admin/ShippedLayouts.h"
#include "master/core/db/UserAccounts.h"

namespace varnel::master::admin {

TUsersLogic::TUsersLogic(TMainObject& mainObject, TZEMADODBGridLogic& gridLogic, QObject* parent)
    : QObject(parent), main(mainObject), grid(gridLogic)
{
    installShippedLayouts(main.DataDir);
    grid.setup(main.SignedInUser.USR_LOGINNAME, main.DataDir, ModulName);
}

bool TUsersLogic::isAdministrator() const
{
    return main.SignedInUser.USR_IDENT.trimmed() == main.AdminIdent;
}

QString TUsersLogic::identOf(int row) const
{
    return grid.model().fieldValue(row, QStringLiteral("USR_IDENT")).toString().trimmed();
}

bool TUsersLogic::canDelete(int row) const
{
    const QString ident = identOf(row);
    return isAdministrator() && !ident.isEmpty() && ident != main.AdminIdent;
}

int TUsersLogic::RefreshUsers(const QString& currentIdent)
{
    GridRows rows;
    try {
        db::UserAccounts accounts(main.Connection());
        QSqlQuery query = accounts.list(isAdministrator() ? QString() : main.SignedInUser.USR_IDENT);
        rows = GridRows::fromQuery(query);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message() + QLatin1Char('\r') + db::UserAccounts::listStatement(!isAdministrator()));
    }
    grid.bind(IdentName, KeyField, std::move(rows));
    const int row = grid.model().rowOfKey(QStringLiteral("USR_IDENT"), currentIdent);
    if (row >= 0)
        return row;
    return grid.model().dataRows().empty() ? -1 : grid.model().dataRows().front();
}

void TUsersLogic::NewDialog()
{
    if (canCreate())
        emit userDialogRequested(1, QString());
}

bool TUsersLogic::EditDialog(int row)
{
    const QString ident = identOf(row);
    if (ident.isEmpty() || !main.Users().Load(ident))
        return false;
    emit userDialogRequested(2, ident);
    return true;
}

bool TUsersLogic::Delete(int row)
{
    return canDelete(row) && main.Users().Delete(identOf(row));
}

} // namespace varnel::master::admin
