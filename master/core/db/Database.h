#pragma once
// The master's one database connection: opened from the settings (SQLite file or PostgreSQL),
// created with the full schema when empty, upgraded when older. Every statement binds its values
// ('?' placeholders); text values lose their trailing blanks on the way in and on the way out, so
// texts that differ only in trailing blanks are equal on both engines. All calls on the main thread.
//
// execute() and scalar() prepare each statement once per connection and reuse it, so a statement
// that runs for every sign-in is compiled only once. Transactions nest: a transaction begun inside
// another is a savepoint of it, which rolls back alone.
#include "master/core/db/DatabaseError.h"
#include "master/core/db/DatabaseSettings.h"
#include "master/core/db/Schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace varnel::master::db {

class Database {
public:
    // Opens what the settings name; throws DatabaseError with the engine's message.
    static std::unique_ptr<Database> open(const DatabaseSettings& settings);
    static std::unique_ptr<Database> openSqlite(const QString& file);
    static std::unique_ptr<Database> openPostgres(
        const QString& host, int port, const QString& name, const QString& user, const QString& password);
    // Reads the database password from its file; throws when the file is missing, unreadable
    // or readable by others than its owner.
    static QString readPasswordFile(const QString& path);
    // Writes the password file with owner-only permissions (temporary file, then rename).
    static void writePasswordFile(const QString& path, const QString& password);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return kind; }
    QSqlDatabase connection() const;
    // What opens another connection to the same PostgreSQL database, for a thread of its own (the
    // call opens it on the calling thread and throws DatabaseError as open() does); null on SQLite,
    // whose one writer is this connection.
    std::function<std::unique_ptr<Database>()> anotherConnection() const;

    // Runs a statement with its values bound in order; the result is positioned before its first row.
    // A `forwardOnly` result keeps no copy of the rows it has passed; read it to its end before the
    // next statement (PostgreSQL then streams it).
    QSqlQuery query(const QString& sql, const QVariantList& values = {}, bool forwardOnly = false);
    // Runs a statement prepared once for this connection and calls `row` for each row of its result.
    void forEachRow(const QString& sql, const QVariantList& values, const std::function<void(const QSqlQuery& row)>& row);
    // Runs a statement that returns no rows; the number of rows it changed.
    int execute(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or an invalid QVariant without a row.
    QVariant scalar(const QString& sql, const QVariantList& values = {});

    void begin();
    void commit();
    void rollback(); // never throws: used on error paths
    bool inTransaction() const { return transactionDepth > 0; }

    int schemaVersion();

    // A value as it is bound: texts without trailing blanks.
    static QVariant bindable(const QVariant& value);

    // A statement that takes a whole batch of rows at once binds them as one value: a JSON array
    // of rows, each an array of texts (without trailing blanks, as every bound text; a null text
    // is NULL). In the statement, batchRows(name) is the FROM item with one row per element of the
    // batch bound at its '?', and batchColumn(name, n) is the n-th text of that row.
    static QString batchValue(const std::vector<QStringList>& rows);
    QString batchRows(const QString& name) const;
    static QString batchColumn(const QString& name, int n);
    // A column value read as text, without trailing blanks (the engines keep none, older rows may).
    static QString text(const QVariant& value);

private:
    Database(const QString& connectionName, Engine engine);
    void prepareSchema();
    void control(const QString& sql);
    // Runs `use` on the statement prepared for `sql`, executed with `values`; a statement in use
    // further up the stack is prepared afresh for this call.
    template <typename Use> auto withPrepared(const QString& sql, const QVariantList& values, Use use);

    struct Prepared {
        QSqlQuery query;
        bool busy = false;
    };

    QString connectionName;
    Engine kind;
    std::unordered_map<QString, std::unique_ptr<Prepared>> prepared;
    int transactionDepth = 0;
};

// Begins a transaction and rolls it back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& database) : db(database) { db.begin(); }
    ~Transaction()
    {
        if (!done)
            db.rollback();
    }
    void commit()
    {
        db.commit();
        done = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db;
    bool done = false;
};

} // namespace varnel::master::db
