#include "master/core/db/UserAccounts.h"

namespace varnel::master::db {

namespace {

const QString ListColumns = QStringLiteral(
    "SELECT USR_LFDNR, USR_IDENT, USR_USERID, USR_CREATESTAMP, USR_CHANGESTAMP, USR_LOGINNAME, USR_FULLNAME FROM USERS");

} // namespace

QString UserAccounts::listStatement(bool oneAccount)
{
    return ListColumns + (oneAccount ? QStringLiteral(" WHERE USR_IDENT = ?") : QString())
        + QStringLiteral(" ORDER BY USR_LOGINNAME");
}

QSqlQuery UserAccounts::list(const QString& onlyIdent)
{
    // The grid reads every row at once: no cache of the rows is needed.
    if (onlyIdent.isEmpty())
        return db.query(listStatement(false), {}, true);
    return db.query(listStatement(true), {onlyIdent}, true);
}

bool UserAccounts::loginNameTaken(const QString& loginName, const QString& ownIdent)
{
    if (ownIdent.isEmpty()) // a new account: any account with that name
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE USR_LOGINNAME = ?"), {loginName.trimmed()}).toInt() > 0;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE USR_LOGINNAME = ? AND USR_IDENT <> ?"),
               {loginName.trimmed(), ownIdent})
               .toInt()
        > 0;
}

} // namespace varnel::master::db
