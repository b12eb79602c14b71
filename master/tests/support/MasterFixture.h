#pragma once
// Test fixture: a central object with an open, empty database on one engine ("sqlite", or
// "postgres" on a database of the test PostgreSQL), in a temporary home. On PostgreSQL a test
// program keeps one scratch database for all its tests; each fixture empties it first.
#include "master/core/TMainObject.h"
#include "master/tests/TestDatabases.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace varnel::master::test {

class MasterFixture {
public:
    // `postgres` is the scratch database to use; null for SQLite.
    explicit MasterFixture(const PostgresScratch* postgres) : main(home.path(), prompt)
    {
        main.LoadSettings();
        main.DataBaseDir = home.filePath(QStringLiteral("Daten/Default"));
        if (postgres) {
            emptyDatabase(postgres->name());
            main.ServerType = QStringLiteral("ADS_REMOTE_SERVER");
            main.DatabaseHost = postgresHost();
            main.DatabasePort = postgresPort();
            main.DatabaseUser = postgresUser();
            main.DatabaseName = postgres->name();
            main.SetDatabasePassword(QStringLiteral("trusted")); // the test server trusts its users
        }
        main.OpenDatabase();
    }

    db::Database& db() { return main.Connection(); }
    // A data folder "Daten/" in the home and a signed-in teacher's login name, for the lists and
    // files of tests that keep them there.
    void useDataFolder(const QString& login = QStringLiteral("CHEF"))
    {
        main.DataDir = home.filePath(QStringLiteral("Daten/"));
        main.SignedInUser.USR_LOGINNAME = login;
        QDir().mkpath(main.DataDir);
    }
    int count(const QString& sql, const QVariantList& values = {})
    {
        return db().scalar(sql, values).toInt();
    }

    QTemporaryDir home;
    ScriptedPrompt prompt;
    TMainObject main;

private:
    // Drops every table, so the master creates its schema afresh.
    static void emptyDatabase(const QString& name)
    {
        const QString connection = QStringLiteral("fixture-reset");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(postgresHost());
            db.setPort(postgresPort());
            db.setUserName(postgresUser());
            db.setDatabaseName(name);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("DROP SCHEMA public CASCADE"));
                q.exec(QStringLiteral("CREATE SCHEMA public"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connection);
    }
};

} // namespace varnel::master::test
