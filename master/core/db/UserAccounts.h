#pragma once
// The teacher accounts as the account list shows them (USERS without the password column), and
// whether a login name belongs to another account. Every call throws DatabaseError.
#include "master/core/db/Database.h"

namespace varnel::master::db {

class UserAccounts {
public:
    explicit UserAccounts(Database& database) : db(database) {}

    // Every account, or only the one of `onlyIdent` when it is not empty; ordered by login name.
    QSqlQuery list(const QString& onlyIdent = {});
    // The statement `list` runs.
    static QString listStatement(bool oneAccount);
    // True when an account other than `ownIdent` has this login name.
    bool loginNameTaken(const QString& loginName, const QString& ownIdent);

private:
    Database& db;
};

} // namespace varnel::master::db
