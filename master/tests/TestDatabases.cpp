#include "TestDatabases.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace varnel::master::test {

bool postgresAvailable()
{
    return !qEnvironmentVariableIsEmpty("VARNEL_TEST_PG_HOST");
}
QString postgresHost()
{
    return qEnvironmentVariable("VARNEL_TEST_PG_HOST");
}
int postgresPort()
{
    return qEnvironmentVariableIntValue("VARNEL_TEST_PG_PORT");
}
QString postgresUser()
{
    return qEnvironmentVariable("VARNEL_TEST_PG_USER", QStringLiteral("varnel"));
}

PostgresScratch::PostgresScratch()
    : databaseName(QStringLiteral("varnel_t_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)))
{
    administer(QStringLiteral("CREATE DATABASE %1").arg(databaseName));
}

PostgresScratch::~PostgresScratch()
{
    try {
        administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName));
    } catch (const std::exception&) {
        // A database left behind dies with the test script's PostgreSQL folder.
    }
}

// Runs one statement on the server's "postgres" database, where databases are made and dropped.
void PostgresScratch::administer(const QString& statement)
{
    const QString connection = QStringLiteral("admin-") + databaseName;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(postgresHost());
        db.setPort(postgresPort());
        db.setUserName(postgresUser());
        db.setDatabaseName(QStringLiteral("postgres"));
        QString failure;
        if (!db.open())
            failure = db.lastError().text();
        else {
            QSqlQuery q(db);
            if (!q.exec(statement))
                failure = q.lastError().text();
            db.close();
        }
        if (!failure.isEmpty()) {
            QSqlDatabase::removeDatabase(connection);
            throw db::DatabaseError(failure);
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

void BothEngines::addRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

bool BothEngines::start()
{
    if (!postgresAvailable())
        return false;
    postgres = std::make_unique<PostgresScratch>();
    return true;
}

const PostgresScratch* BothEngines::scratchFor(const QString& engine) const
{
    return engine == QLatin1String("postgres") ? postgres.get() : nullptr;
}

ScratchDatabase::ScratchDatabase(const QString& engineName) : engine(engineName)
{
    if (engine == QLatin1String("postgres"))
        postgres = std::make_unique<PostgresScratch>();
    opened = reopen();
}

ScratchDatabase::~ScratchDatabase()
{
    opened.reset(); // the connection closes before its database is dropped
}

std::unique_ptr<db::Database> ScratchDatabase::reopen()
{
    if (postgres)
        return db::Database::openPostgres(postgresHost(), postgresPort(), postgres->name(), postgresUser(), {});
    return db::Database::openSqlite(folder.filePath(QStringLiteral("TABLARO.sqlite")));
}

} // namespace varnel::master::test
