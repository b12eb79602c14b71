#pragma once
// Test helper: makes the database refuse every DADUVIVUVARU insert for one client ("Zeile
// abgelehnt"), on SQLite and on PostgreSQL, so tests can show that a failed store keeps that
// client's old rows and is told.
#include "master/core/db/Database.h"

#include <QString>

namespace varnel::master::test {

inline void refuseRestrictionInsertsFor(db::Database& db, const QString& engine, const QString& clientIdent)
{
    if (engine == QLatin1String("postgres")) {
        db.execute(QStringLiteral("CREATE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN "
                                  "IF NEW.SHP_USERID = '%1' THEN RAISE EXCEPTION 'Zeile abgelehnt'; END IF; "
                                  "RETURN NEW; END $$ LANGUAGE plpgsql").arg(clientIdent));
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON DADUVIVUVARU "
                                  "FOR EACH ROW EXECUTE FUNCTION refuse_row()"));
    } else {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON DADUVIVUVARU WHEN NEW.SHP_USERID = '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'Zeile abgelehnt'); END").arg(clientIdent));
    }
}

} // namespace varnel::master::test
