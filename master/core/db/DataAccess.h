#pragma once
// The shared record operations of the master: new idents, deleting with history copies, and the
// check for a name that exists already. The table and column names come from the program, never
// from input; they are still checked against the schema before they reach a statement.
#include "master/core/UserPrompt.h"
#include "master/core/db/Database.h"

namespace varnel::master::db {

inline const QString DeleteQuestion = QStringLiteral("Datensatz löschen?");
inline const QString DuplicateMessage =
    QStringLiteral("Fehler!\rDoppelter Bezeichner!\rEin Eintrag mit dieser Bezeichnung existiert bereits.");

class DataAccess {
public:
    DataAccess(Database& database, UserPrompt& prompt) : db(database), ask(prompt) {}

    Database& database() { return db; }
    UserPrompt& prompt() { return ask; }

    // A new ident text; empty when none can be made.
    QString NewIdent();
    // Copies the rows of `table` whose `keyColumn` equals `key` into the history table, then deletes
    // them, all in one transaction; with `confirm` the teacher is asked first. False on Cancel, on an
    // unknown table or column and on any database error (nothing changed then).
    bool DeleteWithHistory(const QString& table, const QString& keyColumn, bool confirm, const QString& key);
    // True, after telling the teacher, when a row of `table` has `value` in `column`.
    bool CheckDuplicate(const QString& table, const QString& column, const QString& value);

private:
    Database& db;
    UserPrompt& ask;
};

} // namespace varnel::master::db
