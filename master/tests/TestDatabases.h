#pragma once
// Fresh master databases for tests: an SQLite file in a temporary folder, or a database of its own
// on the PostgreSQL that scripts/test starts, dropped again when the test is done.
#include "master/core/UserPrompt.h"
#include "master/core/db/Database.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTemporaryDir>
#include <memory>

namespace varnel::master::test {

// True when the test script has started a PostgreSQL for the tests.
bool postgresAvailable();
QString postgresHost();
int postgresPort();
QString postgresUser();

// A database of its own on the test PostgreSQL, created on construction and dropped on destruction.
class PostgresScratch {
public:
    PostgresScratch();
    ~PostgresScratch();
    const QString& name() const { return databaseName; }

private:
    void administer(const QString& statement);
    QString databaseName;
};

// Runs a QtTest's cases on both engines: the global data rows "sqlite" and "postgres", and the
// scratch PostgreSQL database the "postgres" row uses for the whole run.
class BothEngines {
public:
    // For initTestCase_data.
    static void addRows();
    // For initTestCase: false when the test script started no PostgreSQL.
    bool start();
    // For cleanupTestCase.
    void stop() { postgres.reset(); }
    // The scratch database for `engine`, or null for SQLite.
    const PostgresScratch* scratchFor(const QString& engine) const;

private:
    std::unique_ptr<PostgresScratch> postgres;
};

// The base of a QtTest that runs each of its cases on both engines: it adds the global data rows,
// starts the scratch PostgreSQL before the first case and drops it after the last. A case reads
// its engine with QFETCH_GLOBAL(QString, engine) and `engines.scratchFor(engine)`.
class BothEnginesTest : public QObject {
    Q_OBJECT

protected:
    BothEngines engines;

private slots:
    void initTestCase_data() { BothEngines::addRows(); }
    void initTestCase() { QVERIFY2(engines.start(), "no test PostgreSQL: run the tests through scripts/test"); }
    void cleanupTestCase() { engines.stop(); }
};

// An open, empty master database on one engine ("sqlite" or "postgres").
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& engine);
    ~ScratchDatabase();
    db::Database& database() { return *opened; }
    // Opens the same database again (a second start of the program).
    std::unique_ptr<db::Database> reopen();
    // Closes this test's connection, for tests that prepare the database themselves.
    void close() { opened.reset(); }

private:
    QString engine;
    QTemporaryDir folder;
    std::unique_ptr<PostgresScratch> postgres;
    std::unique_ptr<db::Database> opened;
};

// Answers every question with a fixed answer and records what was asked and said.
class ScriptedPrompt : public UserPrompt {
public:
    bool answer = true;
    QStringList questions, informations, errors;
    bool confirm(const QString& text) override
    {
        questions << text;
        return answer;
    }
    void information(const QString& text) override { informations << text; }
    void error(const QString& text) override { errors << text; }
};

} // namespace varnel::master::test
