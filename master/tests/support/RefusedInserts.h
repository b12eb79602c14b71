#pragma once
// Test helper: the database refuses the inserts (or updates) of `table` that would leave `value`
// in `column` (a trigger, on SQLite and on PostgreSQL), so a test can show what a failed write
// leaves behind. One refusal per database.
#include "master/core/db/Database.h"

namespace varnel::master::test {

namespace detail {

inline void refuseWrites(db::Database& db, const QString& event, const QString& table, const QString& column,
    const QString& value)
{
    if (db.engine() == db::Engine::Postgres) {
        db.execute(QStringLiteral("CREATE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN "
                                  "IF NEW.%1 = '%2' THEN RAISE EXCEPTION 'Zeile abgelehnt'; END IF; "
                                  "RETURN NEW; END $$ LANGUAGE plpgsql").arg(column, value));
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION refuse_row()")
                       .arg(event, table));
    } else {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 WHEN NEW.%3 = '%4' "
                                  "BEGIN SELECT RAISE(ABORT, 'Zeile abgelehnt'); END").arg(event, table, column, value));
    }
}

} // namespace detail

inline void refuseInserts(db::Database& db, const QString& table, const QString& column, const QString& value)
{
    detail::refuseWrites(db, QStringLiteral("INSERT"), table, column, value);
}

inline void refuseUpdates(db::Database& db, const QString& table, const QString& column, const QString& value)
{
    detail::refuseWrites(db, QStringLiteral("UPDATE"), table, column, value);
}

} // namespace varnel::master::test
