#pragma once
// The holder of one teacher account (a USERS row): load, add, change and delete with history.
// Passwords are kept as salted hashes: SetPassword hashes a typed password into the record, and
// FindSignIn compares what was typed with the stored hashes.
#include "master/core/db/DataAccess.h"
#include "master/core/db/Records.h"

#include <functional>
#include <vector>

namespace varnel::master::db {

class TUsers {
public:
    // `writerIdent` gives the signed-in teacher's ident, written as the changer of a row.
    TUsers(DataAccess& access, std::function<QString()> writerIdent);

    TUser User;

    bool Load(const QString& ident);
    // Inserts the record's login name, password hash and full name as a new account ("SYSTEM" as
    // writer) and loads it back. `ident` is the new account's ident; empty makes a new one.
    bool Add(const QString& ident = {});
    bool Alter();
    bool Delete(const QString& ident);
    // True when an account with this ident exists. Throws DatabaseError.
    bool Exists(const QString& ident);

    // Puts the salted hash of a typed password (trimmed) into the record.
    void SetPassword(const QString& password);
    // The USR_IDENT of the first account with this login name whose stored hash matches the
    // password; empty when there is none. Throws DatabaseError.
    QString FindSignIn(const QString& loginName, const QString& password);

    // The accounts of one login name with their stored hashes (the database half of a sign-in).
    struct StoredPassword {
        QString ident;
        QString hash;
    };
    std::vector<StoredPassword> StoredPasswords(const QString& loginName);
    // The hashing half: the ident of the first account whose hash matches the typed password, or
    // empty. Costs the same hashing work whether the login name exists or not, so the time of an
    // answer tells nothing about which names exist. Touches no database: safe on any thread.
    static QString MatchingAccount(const QString& password, const std::vector<StoredPassword>& accounts);

private:
    bool insertOrAlter(bool insert, const QString& ident);

    DataAccess& access;
    std::function<QString()> writer;
};

} // namespace varnel::master::db
