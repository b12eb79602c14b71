#include "master/core/db/TUsers.h"

#include "master/core/Logging.h"
#include "common/PasswordHash.h"
#include "master/core/db/Stamps.h"

namespace varnel::master::db {

TUsers::TUsers(DataAccess& dataAccess, std::function<QString()> writerIdent)
    : access(dataAccess), writer(std::move(writerIdent))
{
}

bool TUsers::Load(const QString& ident)
{
    try {
        QSqlQuery q = access.database().query(
            QStringLiteral("SELECT USR_LFDNR, USR_IDENT, USR_USERID, USR_CREATESTAMP, USR_CHANGESTAMP, USR_LOGINNAME, "
                           "USR_PASSWORD, USR_FULLNAME FROM USERS WHERE USR_IDENT = ?"),
            {ident});
        if (!q.next() || Database::text(q.value(1)) != Database::text(ident))
            return false;
        TUser row;
        QString* fields[] = {&row.USR_LFDNR, &row.USR_IDENT, &row.USR_USERID, &row.USR_CREATESTAMP,
            &row.USR_CHANGESTAMP, &row.USR_LOGINNAME, &row.USR_PASSWORD, &row.USR_FULLNAME};
        for (int i = 0; i < 8; ++i)
            *fields[i] = Database::text(q.value(i));
        User = row;
        return true;
    } catch (const DatabaseError& error) {
        qCWarning(masterLog) << Q_FUNC_INFO << error.what();
        return false;
    }
}

bool TUsers::Add(const QString& ident)
{
    return insertOrAlter(true, ident.isEmpty() ? access.NewIdent() : ident);
}

bool TUsers::Alter()
{
    return insertOrAlter(false, User.USR_IDENT);
}

bool TUsers::insertOrAlter(bool insert, const QString& ident)
{
    Database& db = access.database();
    const QString fresh = access.NewIdent();
    const QString stamp = currentStamp();
    try {
        Transaction transaction(db);
        if (insert) {
            db.execute(QStringLiteral("INSERT INTO USERS (USR_LFDNR, USR_IDENT, USR_USERID, USR_CREATESTAMP, "
                                      "USR_CHANGESTAMP, USR_LOGINNAME, USR_PASSWORD, USR_FULLNAME) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {ident, ident, QStringLiteral("SYSTEM"), stamp, stamp, User.USR_LOGINNAME.trimmed(),
                    User.USR_PASSWORD.trimmed(), User.USR_FULLNAME.trimmed()});
        } else {
            db.execute(QStringLiteral("INSERT INTO USERS_A SELECT * FROM USERS WHERE USR_IDENT = ?"), {ident});
            db.execute(QStringLiteral("UPDATE USERS SET USR_LFDNR = ?, USR_CHANGESTAMP = ?, USR_USERID = ?, "
                                      "USR_LOGINNAME = ?, USR_PASSWORD = ?, USR_FULLNAME = ? WHERE USR_IDENT = ?"),
                {fresh, stamp, writer ? writer() : QString(), User.USR_LOGINNAME.trimmed(),
                    User.USR_PASSWORD.trimmed(), User.USR_FULLNAME.trimmed(), ident});
        }
        Load(ident);
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        access.prompt().error((insert ? QStringLiteral("error add user : \r") : QStringLiteral("error alter user : \r"))
            + error.message());
        return false;
    }
}

bool TUsers::Delete(const QString& ident)
{
    return access.DeleteWithHistory(QStringLiteral("USERS"), QStringLiteral("USR_IDENT"), true, ident);
}

void TUsers::SetPassword(const QString& password)
{
    User.USR_PASSWORD = QString::fromStdString(hashPassword(password.trimmed().toStdString()));
}

bool TUsers::Exists(const QString& ident)
{
    return access.database().scalar(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE USR_IDENT = ?"), {ident}).toInt() > 0;
}

QString TUsers::FindSignIn(const QString& loginName, const QString& password)
{
    return MatchingAccount(password, StoredPasswords(loginName));
}

std::vector<TUsers::StoredPassword> TUsers::StoredPasswords(const QString& loginName)
{
    QSqlQuery q = access.database().query(
        QStringLiteral("SELECT USR_IDENT, USR_PASSWORD FROM USERS WHERE USR_LOGINNAME = ?"), {loginName});
    std::vector<StoredPassword> accounts;
    while (q.next())
        accounts.push_back({Database::text(q.value(0)), Database::text(q.value(1))});
    return accounts;
}

QString TUsers::MatchingAccount(const QString& password, const std::vector<StoredPassword>& accounts)
{
    // A hash of the usual strength that no password matches: an unknown name, or a stored text
    // that is no hash, is checked against it, at the same cost as a real account.
    static const std::string NoAccount = "PBKDF2-SHA256$" + std::to_string(DefaultPasswordIterations) + "$"
        + std::string(32, '0') + "$" + std::string(64, '0');
    const std::string typed = Database::text(password).toStdString();
    if (accounts.empty()) {
        verifyPassword(typed, NoAccount);
        return {};
    }
    for (const StoredPassword& account : accounts) {
        const std::string stored = account.hash.toStdString();
        if (!isPasswordHash(stored))
            verifyPassword(typed, NoAccount);
        else if (verifyPassword(typed, stored))
            return account.ident;
    }
    return {};
}

} // namespace varnel::master::db
