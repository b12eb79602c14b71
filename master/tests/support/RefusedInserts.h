#pragma once
// Test helper: the database refuses the inserts into `table` whose `column` holds `value` (a
// trigger, on SQLite and on PostgreSQL), so a test can show what a failed write leaves behind.
// One refusal per database.
#include "master/core/db/Database.h"

namespace varnel::master::test {

inline void refuseInserts(db::Database& db, const QString& table, const QString& column, const QString& value)
{
    if (db.engine() == db::Engine::Postgres) {
        db.execute(QStringLiteral("CREATE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN "
                                  "IF NEW.%1 = '%2' THEN RAISE EXCEPTION 'Zeile abgelehnt'; END IF; "
                                  "RETURN NEW; END $$ LANGUAGE plpgsql").arg(column, value));
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_row()")
                       .arg(table));
    } else {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN NEW.%2 = '%3' "
                                  "BEGIN SELECT RAISE(ABORT, 'Zeile abgelehnt'); END").arg(table, column, value));
    }
}

} // namespace varnel::master::test
