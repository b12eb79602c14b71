// The master's data layer on both engines: schema and its version, idents, history copies,
// duplicates, trailing blanks, value kinds, password hashes and the holders' messages.
#include "TestDatabases.h"

#include "master/core/db/DataAccess.h"
#include "master/core/db/DatabaseThread.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/Stamps.h"
#include "master/core/db/TGroups.h"
#include "master/core/db/TRoules.h"
#include "master/core/db/TUsers.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::db;
using varnel::master::test::ScratchDatabase;
using varnel::master::test::ScriptedPrompt;

namespace {
const QString Teacher = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
}

class DatabaseTest : public QObject {
    Q_OBJECT

private:
    void engines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        if (test::postgresAvailable())
            QTest::newRow("postgres") << QStringLiteral("postgres");
    }
    int count(Database& db, const QString& table, const QString& where = {}, const QVariantList& values = {})
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(table, where), values).toInt();
    }

private slots:
    void initTestCase()
    {
        if (!test::postgresAvailable())
            qWarning("VARNEL_TEST_PG_HOST is not set: only SQLite is tested (scripts/test starts PostgreSQL)");
    }

    void schemaHasEveryTableWithItsColumnsInOrder_data() { engines(); }
    void schemaHasEveryTableWithItsColumnsInOrder()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        QCOMPARE(db.schemaVersion(), Schema::CurrentVersion);
        QStringList names;
        for (const Table& table : Schema::tables()) {
            names << table.name;
            if (table.hasHistory)
                names << table.name + QStringLiteral("_A");
        }
        QVERIFY(names.contains(QStringLiteral("LESSONEXPLORCLIENT")));
        QVERIFY(names.contains(QStringLiteral("REGCLIENTS_A")));
        for (const QString& name : names) {
            const Table* table = Schema::findTable(name);
            QVERIFY(table);
            const QSqlRecord record = db.query(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(name)).record();
            QCOMPARE(record.count(), int(table->columns.size()));
            for (int i = 0; i < record.count(); ++i)
                QCOMPARE(record.fieldName(i).toUpper(), table->columns[i].name);
        }
        QCOMPARE(int(Schema::findTable(QStringLiteral("ROULES"))->columns.size()), 26);
        QCOMPARE(int(Schema::findTable(QStringLiteral("DADUVIVUVARU"))->columns.size()), 23);
        QCOMPARE(int(Schema::findTable(QStringLiteral("LESSONS"))->columns.size()), 22);
        QCOMPARE(int(Schema::findTable(QStringLiteral("LESSONEXPLOR"))->columns.size()), 29);
        QCOMPARE(int(Schema::findTable(QStringLiteral("LESSONEXPLORCLIENT"))->columns.size()), 17);
    }

    void reopeningKeepsDataAndRefusesNewerOrForeignDatabases_data() { engines(); }
    void reopeningKeepsDataAndRefusesNewerOrForeignDatabases()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        scratch.database().execute(QStringLiteral("INSERT INTO CLASSES (LCS_LFDNR, LCS_SIGN) VALUES (?, ?)"),
            {makeIdent(), QStringLiteral("5a")});
        {
            auto again = scratch.reopen();
            QCOMPARE(count(*again, QStringLiteral("CLASSES")), 1);
            QCOMPARE(count(*again, QStringLiteral("SCHEMA_VERSION")), 1);
            again->execute(QStringLiteral("INSERT INTO SCHEMA_VERSION (SCV_VERSION) VALUES (?)"), {99});
        }
        try {
            scratch.reopen();
            QFAIL("a database of a newer version was opened");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("99")), qPrintable(error.message()));
        }
    }

    void upgradeFromVersion1KeysConnectedOnTheClient_data() { engines(); }
    void upgradeFromVersion1KeysConnectedOnTheClient()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        {
            // Back to version 1: without the indexes of version 2 and the last addresses of version
            // 3, and a crash's stale and doubled rows.
            Database& db = scratch.database();
            for (const char* index : {"IX_DADUVIVUVARU_SHP_USERID", "IX_SHARPAPP_SHP_USERID", "IX_MENUAPP_MAP_IDENT",
                     "UX_CONNECTED_CON_LFDNR"})
                db.execute(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
            for (const char* table : {"REGCLIENTS", "REGCLIENTS_A"})
                db.execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN RGC_LASTIP").arg(QLatin1String(table)));
            db.execute(QStringLiteral("INSERT INTO REGCLIENTS (RGC_LFDNR, RGC_IDENT, RGC_SIGN) VALUES (?, ?, ?)"),
                {QStringLiteral("{PC}"), QStringLiteral("{PC}"), QStringLiteral("PC 1")});
            db.execute(QStringLiteral("DELETE FROM SCHEMA_VERSION"));
            db.execute(QStringLiteral("INSERT INTO SCHEMA_VERSION (SCV_VERSION) VALUES (?)"), {1});
            for (int i = 0; i < 2; ++i)
                db.execute(QStringLiteral("INSERT INTO CONNECTED (CON_LFDNR, CON_IP) VALUES (?, ?)"),
                    {QStringLiteral("{PC}"), QStringLiteral("127.0.0.5")});
            db.execute(QStringLiteral("INSERT INTO CLASSES (LCS_LFDNR, LCS_SIGN) VALUES (?, ?)"), {makeIdent(), QStringLiteral("5a")});
        }
        scratch.close();
        auto upgraded = scratch.reopen();
        QCOMPARE(upgraded->schemaVersion(), Schema::CurrentVersion);
        QCOMPARE(count(*upgraded, QStringLiteral("CONNECTED")), 0);
        QCOMPARE(count(*upgraded, QStringLiteral("CLASSES")), 1); // the records stay
        // A registered client learns its last address, and its history row keeps it.
        RegisteredClients(*upgraded).setLastAddress(QStringLiteral("{PC}"), QStringLiteral("127.0.0.5"));
        QCOMPARE(RegisteredClients(*upgraded).lastAddressOf(QStringLiteral("{PC}")), QStringLiteral("127.0.0.5"));
        upgraded->execute(QStringLiteral("INSERT INTO REGCLIENTS_A SELECT * FROM REGCLIENTS"));
        QCOMPARE(upgraded->scalar(QStringLiteral("SELECT RGC_LASTIP FROM REGCLIENTS_A")).toString(),
            QStringLiteral("127.0.0.5"));
        upgraded->execute(QStringLiteral("INSERT INTO CONNECTED (CON_LFDNR) VALUES (?)"), {QStringLiteral("{PC}")});
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
            upgraded->execute(QStringLiteral("INSERT INTO CONNECTED (CON_LFDNR) VALUES (?)"), {QStringLiteral("{PC}")}));
    }

    void innerTransactionsRollBackAlone_data() { engines(); }
    void innerTransactionsRollBackAlone()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        const QString insert = QStringLiteral("INSERT INTO CLASSES (LCS_LFDNR, LCS_SIGN) VALUES (?, ?)");
        {
            Transaction outer(db);
            db.execute(insert, {QStringLiteral("{1}"), QStringLiteral("kept")});
            {
                Transaction inner(db);
                db.execute(insert, {QStringLiteral("{2}"), QStringLiteral("rolled back")});
            }
            {
                // A failing statement inside an inner transaction leaves the outer one usable
                // (PostgreSQL would otherwise refuse every further statement).
                Transaction inner(db);
                try {
                    db.execute(QStringLiteral("INSERT INTO NO_SUCH_TABLE (X) VALUES (?)"), {1});
                } catch (const DatabaseError&) {
                }
            }
            {
                Transaction inner(db);
                db.execute(insert, {QStringLiteral("{3}"), QStringLiteral("kept too")});
                inner.commit();
            }
            QVERIFY(db.inTransaction());
            outer.commit();
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(count(db, QStringLiteral("CLASSES")), 2);
        QCOMPARE(count(db, QStringLiteral("CLASSES"), QStringLiteral("WHERE LCS_SIGN = ?"), {QStringLiteral("rolled back")}), 0);
        // A statement prepared once still works after its table was made anew.
        db.execute(QStringLiteral("DROP TABLE CLASSES"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.execute(insert, {QStringLiteral("{4}"), QStringLiteral("x")}));
        db.execute(QStringLiteral("CREATE TABLE CLASSES (LCS_LFDNR TEXT, LCS_SIGN TEXT)"));
        QCOMPARE(db.execute(insert, {QStringLiteral("{4}"), QStringLiteral("x")}), 1);
    }

    void foreignDatabaseIsLeftAlone()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("TABLARO.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE OTHER (X TEXT)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Database::openSqlite(file));
    }

    void newIdentsAreBracedUpperCaseGuids()
    {
        const QRegularExpression form(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        QSet<QString> seen;
        for (int i = 0; i < 100; ++i) {
            const QString ident = makeIdent();
            QVERIFY2(form.match(ident).hasMatch(), qPrintable(ident));
            seen.insert(ident);
        }
        QCOMPARE(seen.size(), 100);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(currentStamp())
                    .hasMatch());
    }

    void textsLoseTrailingBlanksAndCompareTrimmed_data() { engines(); }
    void textsLoseTrailingBlanksAndCompareTrimmed()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        db.execute(QStringLiteral("INSERT INTO CLASSES (LCS_LFDNR, LCS_SIGN) VALUES (?, ?)"),
            {QStringLiteral("{A} "), QStringLiteral("  Klasse 7b   ")});
        QSqlQuery q = db.query(QStringLiteral("SELECT LCS_LFDNR, LCS_SIGN FROM CLASSES WHERE LCS_SIGN = ?"),
            {QStringLiteral("  Klasse 7b")});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("{A}"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("  Klasse 7b")); // leading blanks are the writer's
        QCOMPARE(count(db, QStringLiteral("CLASSES"), QStringLiteral("WHERE LCS_SIGN = ?"), {QStringLiteral("  Klasse 7b ")}), 1);
        QCOMPARE(count(db, QStringLiteral("CLASSES"), QStringLiteral("WHERE LCS_SIGN = ?"), {QStringLiteral("Klasse 7b")}), 0);
        // A value of one blank is stored empty, not NULL.
        db.execute(QStringLiteral("INSERT INTO CLASSES (LCS_LFDNR, LCS_SIGN) VALUES (?, ?)"),
            {QStringLiteral("{B}"), QStringLiteral(" ")});
        QCOMPARE(count(db, QStringLiteral("CLASSES"), QStringLiteral("WHERE LCS_SIGN = ?"), {QString()}), 0);
        QCOMPARE(count(db, QStringLiteral("CLASSES"), QStringLiteral("WHERE LCS_SIGN = ?"), {QStringLiteral("")}), 1);
        // Quotes are values, never statement text.
        const QString quoted = QStringLiteral("O'Brien\"; DROP TABLE CLASSES; --");
        db.execute(QStringLiteral("INSERT INTO CLASSES (LCS_LFDNR, LCS_SIGN) VALUES (?, ?)"), {QStringLiteral("{C}"), quoted});
        QCOMPARE(Database::text(db.scalar(QStringLiteral("SELECT LCS_SIGN FROM CLASSES WHERE LCS_LFDNR = ?"),
                     {QStringLiteral("{C}")})),
            quoted);
    }

    void batchValuesReadBackAsBound_data() { engines(); }
    void batchValuesReadBackAsBound()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        const std::vector<QStringList> rows = {
            {QStringLiteral("O'Brien\"; DROP TABLE CLASSES; --"), QStringLiteral("C:\\Programme\\x.lnk")},
            {QStringLiteral("Grüße, Äpfel & Öl € µ"), QStringLiteral("tab\tline\nbell\x01 ")},
            {QStringLiteral("Klasse 7b   "), QStringLiteral(" ")},
            {QString(), QStringLiteral("[\"]},{")},
        };
        const QStringList expected = {QStringLiteral("O'Brien\"; DROP TABLE CLASSES; --"),
            QStringLiteral("C:\\Programme\\x.lnk"), QStringLiteral("Grüße, Äpfel & Öl € µ"),
            QStringLiteral("tab\tline\nbell\x01"), QStringLiteral("Klasse 7b"), QStringLiteral(""), QStringLiteral("NULL"),
            QStringLiteral("[\"]},{")};
        QSqlQuery q = db.query(QStringLiteral("SELECT %1, %2 FROM %3")
                                   .arg(Database::batchColumn(QStringLiteral("b"), 0),
                                       Database::batchColumn(QStringLiteral("b"), 1), db.batchRows(QStringLiteral("b"))),
            {Database::batchValue(rows)});
        QStringList read;
        while (q.next())
            for (int i = 0; i < 2; ++i)
                read << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        QCOMPARE(read, expected); // one blank is empty and a null text NULL, as when bound on its own
        QCOMPARE(count(db, QStringLiteral("CLASSES")), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.batchRows(QStringLiteral("b"))),
                     {Database::batchValue({})})
                     .toInt(),
            0);
    }

    void valueKindsRoundTrip_data() { engines(); }
    void valueKindsRoundTrip()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        const QByteArray icon("\x00\x01\xff\x27\x5c binary", 13);
        db.execute(QStringLiteral("INSERT INTO MENUAPP (MAP_LFDNR, MAP_IDENT, MAP_ICON, MAP_LINK) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("{1}"), QStringLiteral("{1}"), icon, QStringLiteral("C:\\Programme\\x.lnk")});
        QCOMPARE(db.scalar(QStringLiteral("SELECT MAP_ICON FROM MENUAPP")).toByteArray(), icon);
        db.execute(QStringLiteral("INSERT INTO STUDENTS (STD_LFDNR, STD_DATE, STD_TEXT) VALUES (?, ?, ?)"),
            {QStringLiteral("{2}"), QDate(2026, 12, 17), QStringLiteral(" ")});
        QCOMPARE(db.scalar(QStringLiteral("SELECT STD_DATE FROM STUDENTS")).toDate(), QDate(2026, 12, 17));
        db.execute(QStringLiteral("INSERT INTO LESSONS (LES_IDENT, LES_TIME, LES_AUTOSTOP, LES_IS_BROWSER) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("{3}"), 45, true, false});
        QSqlQuery q = db.query(QStringLiteral("SELECT LES_TIME, LES_AUTOSTOP, LES_IS_BROWSER FROM LESSONS WHERE LES_AUTOSTOP = ?"), {true});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 45);
        QCOMPARE(q.value(1).toBool(), true);
        QCOMPARE(q.value(2).toBool(), false);
        QVERIFY(QSqlRecord(q.record()).indexOf(QStringLiteral("LES_TIME")) == 0); // names match in any case
    }

    void usersAddAlterDeleteKeepHistory_data() { engines(); }
    void usersAddAlterDeleteKeepHistory()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        ScriptedPrompt prompt;
        DataAccess access(db, prompt);
        TUsers users(access, [] { return Teacher; });
        users.User.USR_LOGINNAME = QStringLiteral("  MEIER ");
        users.User.USR_FULLNAME = QStringLiteral("Anna Meier");
        users.SetPassword(QStringLiteral("GEHEIM"));
        QVERIFY(users.Add());
        const TUser added = users.User;
        QCOMPARE(added.USR_USERID, QStringLiteral("SYSTEM"));
        QCOMPARE(added.USR_LFDNR, added.USR_IDENT);
        QCOMPARE(added.USR_LOGINNAME, QStringLiteral("MEIER"));
        QVERIFY(added.USR_PASSWORD.startsWith(QStringLiteral("PBKDF2-SHA256$")));

        users.User.USR_FULLNAME = QStringLiteral("Anna Meier-Schulz");
        QVERIFY(users.Alter());
        QVERIFY(users.Alter());
        QCOMPARE(count(db, QStringLiteral("USERS_A")), 2);
        QCOMPARE(users.User.USR_IDENT, added.USR_IDENT);
        QVERIFY(users.User.USR_LFDNR != users.User.USR_IDENT);
        QCOMPARE(users.User.USR_USERID, Teacher);
        QCOMPARE(users.User.USR_FULLNAME, QStringLiteral("Anna Meier-Schulz"));

        prompt.answer = false;
        QVERIFY(!users.Delete(added.USR_IDENT));
        QCOMPARE(prompt.questions, QStringList{DeleteQuestion});
        QCOMPARE(count(db, QStringLiteral("USERS")), 1);
        prompt.answer = true;
        QVERIFY(users.Delete(added.USR_IDENT));
        QCOMPARE(count(db, QStringLiteral("USERS")), 0);
        QCOMPARE(count(db, QStringLiteral("USERS_A")), 3);

        TUsers fresh(access, {});
        QVERIFY(!fresh.Load(added.USR_IDENT));
        QVERIFY(fresh.User.USR_IDENT.isEmpty());
        QVERIFY(prompt.errors.isEmpty());
    }

    void signInComparesHashes_data() { engines(); }
    void signInComparesHashes()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        ScriptedPrompt prompt;
        DataAccess access(scratch.database(), prompt);
        TUsers users(access, {});
        struct Account {
            QString login, password;
        };
        const Account accounts[] = {{QStringLiteral("ADMIN"), QStringLiteral("O'HARA\"")},
            {QStringLiteral("SCHMIDT"), QStringLiteral("ZWEI")}, {QStringLiteral("SCHMIDT"), QStringLiteral("DREI")}};
        QStringList idents;
        for (const Account& account : accounts) {
            users.User = {};
            users.User.USR_LOGINNAME = account.login;
            users.SetPassword(account.password);
            QVERIFY(users.Add());
            idents << users.User.USR_IDENT;
        }
        QCOMPARE(users.FindSignIn(QStringLiteral("ADMIN"), QStringLiteral("O'HARA\"")), idents[0]);
        QCOMPARE(users.FindSignIn(QStringLiteral("SCHMIDT"), QStringLiteral("DREI")), idents[2]);
        QCOMPARE(users.FindSignIn(QStringLiteral("SCHMIDT"), QStringLiteral("ZWEI")), idents[1]);
        QCOMPARE(users.FindSignIn(QStringLiteral("ADMIN"), QStringLiteral("o'hara\"")), QString());
        QCOMPARE(users.FindSignIn(QStringLiteral("admin"), QStringLiteral("O'HARA\"")), QString());
        QCOMPARE(users.FindSignIn(QStringLiteral("ADMIN"), QString()), QString());
        QCOMPARE(users.FindSignIn(QStringLiteral("' OR '1'='1"), QStringLiteral("' OR '1'='1")), QString());
        // A row holding a clear-text password is never accepted.
        scratch.database().execute(QStringLiteral("INSERT INTO USERS (USR_IDENT, USR_LOGINNAME, USR_PASSWORD) VALUES (?, ?, ?)"),
            {makeIdent(), QStringLiteral("ALT"), QStringLiteral("KLAR")});
        QCOMPARE(users.FindSignIn(QStringLiteral("ALT"), QStringLiteral("KLAR")), QString());
    }

    void profilesRoundTripAndDeleteWithMembersAndPrograms_data() { engines(); }
    void profilesRoundTripAndDeleteWithMembersAndPrograms()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        ScriptedPrompt prompt;
        DataAccess access(db, prompt);
        TRoules roules(access, [] { return Teacher; });
        roules.Roule.ROL_SIGN1 = QStringLiteral(" Prüfung ");
        roules.Roule.ROL_INDEX_GROUP = QStringLiteral("Raum 1");
        roules.Roule.ROL_PUBLIC = true;
        roules.Roule.ROL_IS_ALTTAB = true;
        roules.Roule.ROL_IS_DISABLEKEYBOARD = true;
        roules.Roule.InternetLock = true;
        roules.Roule.RemovableMediaLock = true;
        QString ident;
        QVERIFY(roules.Add(&ident));
        QCOMPARE(roules.Roule.ROL_IDENT, ident);
        QCOMPARE(roules.Roule.ROL_LFDNR, ident);
        QCOMPARE(roules.Roule.ROL_USERID, Teacher);
        QCOMPARE(roules.Roule.ROL_SIGN1, QStringLiteral("Prüfung"));
        QCOMPARE(roules.Roule.ROL_INDEX_GROUP, QStringLiteral("Raum 1"));
        QCOMPARE(roules.Roule.ROL_SIGN2, QStringLiteral("0101") + QString(21, QLatin1Char('0')));
        QVERIFY(roules.Roule.ROL_PUBLIC && !roules.Roule.ROL_CHANGE);
        QVERIFY(roules.Roule.ROL_IS_ALTTAB && roules.Roule.ROL_IS_DISABLEKEYBOARD && !roules.Roule.ROL_IS_ALTF4);
        QVERIFY(roules.Roule.InternetLock && roules.Roule.RemovableMediaLock && !roules.Roule.ScreenLock);
        QVERIFY(roules.Roule.Group.GRP_IDENT.isEmpty());

        roules.Roule.ROL_IS_ALTF4 = true;
        roules.Roule.ScreenLock = true;
        QVERIFY(roules.Alter());
        QVERIFY(roules.Roule.ROL_LFDNR != ident);
        QVERIFY(roules.Roule.ROL_IS_ALTF4 && roules.Roule.ScreenLock);
        QCOMPARE(count(db, QStringLiteral("ROULES_A")), 1);

        for (int i = 0; i < 2; ++i) {
            db.execute(QStringLiteral("INSERT INTO GROUPCLIENTS (GRC_LFDNR, GRC_IDENT, GRC_INDEX_GROUP) VALUES (?, ?, ?)"),
                {makeIdent(), makeIdent(), ident});
            db.execute(QStringLiteral("INSERT INTO MENUAPP (MAP_LFDNR, MAP_IDENT, MAP_INDEX_ROLE) VALUES (?, ?, ?)"),
                {makeIdent(), makeIdent(), ident});
        }
        prompt.answer = false;
        QVERIFY(!roules.Delete(ident));
        QCOMPARE(count(db, QStringLiteral("ROULES")), 1);
        QCOMPARE(count(db, QStringLiteral("GROUPCLIENTS")), 2);
        QCOMPARE(count(db, QStringLiteral("MENUAPP")), 2);
        prompt.answer = true;
        QVERIFY(roules.Delete(ident));
        for (const char* table : {"ROULES", "GROUPCLIENTS", "MENUAPP"})
            QCOMPARE(count(db, QLatin1String(table)), 0);
        QCOMPARE(count(db, QStringLiteral("ROULES_A")), 2);
        QCOMPARE(count(db, QStringLiteral("GROUPCLIENTS_A")), 2);
        QCOMPARE(count(db, QStringLiteral("MENUAPP_A")), 2);
        QCOMPARE(prompt.questions.size(), 2); // only the profile itself is confirmed
    }

    void profileFindsItsGroupWhenOneExists_data() { engines(); }
    void profileFindsItsGroupWhenOneExists()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        ScriptedPrompt prompt;
        DataAccess access(db, prompt);
        db.execute(QStringLiteral("INSERT INTO GROUPS (GRP_IDENT, GRP_ROOM, GRP_PUBLIC, GRP_MODIFY) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("Raum 2"), QStringLiteral("R2"), true, false});
        TGroups groups(access);
        QVERIFY(groups.Load(QStringLiteral("Raum 2 ")));
        QVERIFY(groups.Group.GRP_PUBLIC && !groups.Group.GRP_MODIFY);
        QVERIFY(!groups.Load(QStringLiteral("Raum 3")));
        QCOMPARE(groups.Group.GRP_ROOM, QStringLiteral("R2")); // a failed load keeps the record
        TRoules roules(access, {});
        roules.Roule.ROL_INDEX_GROUP = QStringLiteral("Raum 2");
        QString ident;
        QVERIFY(roules.Add(&ident));
        QCOMPARE(roules.Roule.Group.GRP_ROOM, QStringLiteral("R2"));
    }

    void duplicatesAreFoundWhateverTheTrailingBlanks_data() { engines(); }
    void duplicatesAreFoundWhateverTheTrailingBlanks()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        ScriptedPrompt prompt;
        DataAccess access(scratch.database(), prompt);
        TRoules roules(access, {});
        roules.Roule.ROL_SIGN1 = QStringLiteral("Sperre");
        QVERIFY(roules.Add());
        QVERIFY(access.CheckDuplicate(QStringLiteral("ROULES"), QStringLiteral("ROL_SIGN1"), QStringLiteral("Sperre   ")));
        QCOMPARE(prompt.informations, QStringList{DuplicateMessage});
        QVERIFY(!access.CheckDuplicate(QStringLiteral("ROULES"), QStringLiteral("ROL_SIGN1"), QStringLiteral("Sperre 2")));
        QVERIFY(!access.CheckDuplicate(QStringLiteral("ROULES"), QStringLiteral("ROL_SIGN1"), QStringLiteral("sperre")));
        QCOMPARE(prompt.informations.size(), 1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
            access.CheckDuplicate(QStringLiteral("ROULES; DROP TABLE USERS"), QStringLiteral("X"), QStringLiteral("x")));
    }

    void failuresRollBackAndReport_data() { engines(); }
    void failuresRollBackAndReport()
    {
        QFETCH(QString, engine);
        ScratchDatabase scratch(engine);
        Database& db = scratch.database();
        ScriptedPrompt prompt;
        DataAccess access(db, prompt);
        QVERIFY(!access.DeleteWithHistory(QStringLiteral("CLASSES"), QStringLiteral("LCS_LFDNR"), false, QStringLiteral("x")));
        QVERIFY(!access.DeleteWithHistory(QStringLiteral("USERS"), QStringLiteral("NO_SUCH"), false, QStringLiteral("x")));
        // A broken history table makes the delete fail and leaves the row where it was.
        TUsers users(access, {});
        users.User.USR_LOGINNAME = QStringLiteral("X");
        QVERIFY(users.Add());
        db.execute(QStringLiteral("DROP TABLE USERS_A"));
        QVERIFY(!access.DeleteWithHistory(QStringLiteral("USERS"), QStringLiteral("USR_IDENT"), false, users.User.USR_IDENT));
        QCOMPARE(count(db, QStringLiteral("USERS")), 1);
        QVERIFY(!users.Alter());
        QCOMPARE(prompt.errors.size(), 1);
        QVERIFY(prompt.errors[0].startsWith(QStringLiteral("error alter user : \r")));
        QCOMPARE(Database::text(db.scalar(QStringLiteral("SELECT USR_LFDNR FROM USERS"))), users.User.USR_IDENT);
        db.execute(QStringLiteral("DROP TABLE ROULES"));
        TRoules roules(access, {});
        QVERIFY(!roules.Add());
        QVERIFY(prompt.errors.last().startsWith(QStringLiteral("error add Roule : \r")));
    }

    void passwordFileMustBeTheOwnersOnly()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("db.pass"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Database::readPasswordFile(path));
        Database::writePasswordFile(path, QStringLiteral("s3cr3t wort"));
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
            QFile::Permissions());
        QCOMPARE(Database::readPasswordFile(path), QStringLiteral("s3cr3t wort"));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther);
        try {
            Database::readPasswordFile(path);
            QFAIL("a password file readable by others was accepted");
        } catch (const DatabaseError& error) {
            QVERIFY(!error.message().contains(QStringLiteral("s3cr3t")));
        }
    }

    void openFollowsTheServerType()
    {
        QTemporaryDir folder;
        DatabaseSettings settings;
        settings.DataBaseDir = folder.filePath(QStringLiteral("Daten/Default"));
        QVERIFY(Database::open(settings)); // empty type: the local SQLite file, folder created
        QVERIFY(QFile::exists(settings.DataBaseDir + QStringLiteral("/TABLARO.sqlite")));
        settings.ServerType = QStringLiteral("ADS_NONSENSE");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Database::open(settings));
        if (!test::postgresAvailable())
            return;
        test::PostgresScratch scratch;
        settings.ServerType = RemoteServerType;
        settings.host = test::postgresHost();
        settings.port = test::postgresPort();
        settings.user = test::postgresUser();
        settings.name = scratch.name();
        settings.passwordFile = folder.filePath(QStringLiteral("pass"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Database::open(settings)); // no password file yet
        Database::writePasswordFile(settings.passwordFile, QStringLiteral("egal"));
        auto db = Database::open(settings);
        QCOMPARE(db->engine(), Engine::Postgres);
        QCOMPARE(db->schemaVersion(), Schema::CurrentVersion);
    }

    // A connection of its own on a thread of its own: its jobs run in order, see what the main
    // connection committed, and their writes are committed when finishAll() returns; each `done`
    // runs on the main thread in order, from the event loop too, also after a job that failed.
    void aDatabaseThreadRunsJobsInOrderAndAnswersOnTheMainThread()
    {
        QVERIFY(!ScratchDatabase(QStringLiteral("sqlite")).database().anotherConnection()); // one writer
        if (!test::postgresAvailable())
            QSKIP("no test PostgreSQL");
        ScratchDatabase scratch(QStringLiteral("postgres"));
        Database& db = scratch.database();
        db.execute(QStringLiteral("INSERT INTO REGCLIENTS (RGC_IDENT) VALUES (?)"), {QStringLiteral("{PC}")});
        DatabaseThread thread(db.anotherConnection());
        QStringList done;
        std::vector<Qt::HANDLE> doneThreads, workThreads(3);
        for (int i = 0; i < 3; ++i) {
            thread.run(
                [i, &workThreads](Database& own) {
                    workThreads[std::size_t(i)] = QThread::currentThreadId();
                    if (i == 1)
                        own.execute(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (?)"), {i});
                    own.execute(QStringLiteral("INSERT INTO CONNECTED (CON_LFDNR, CON_IP) "
                                               "SELECT ?, ? FROM REGCLIENTS WHERE RGC_IDENT = '{PC}'"),
                        {QStringLiteral("{PC-%1}").arg(i), QStringLiteral("127.0.0.%1").arg(i + 2)});
                },
                [i, &done, &doneThreads] {
                    done << QString::number(i);
                    doneThreads.push_back(QThread::currentThreadId());
                });
        }
        thread.finishAll();
        QCOMPARE(done, (QStringList{"0", "1", "2"}));
        QVERIFY(doneThreads == std::vector<Qt::HANDLE>(3, QThread::currentThreadId()));
        QVERIFY(workThreads[0] != QThread::currentThreadId());
        QCOMPARE(count(db, QStringLiteral("CONNECTED")), 2);
        QCOMPARE(count(db, QStringLiteral("CONNECTED"), QStringLiteral("WHERE CON_LFDNR = ?"), {QStringLiteral("{PC-1}")}), 0);

        bool fromTheEventLoop = false;
        thread.run([](Database&) {}, [&] { fromTheEventLoop = true; });
        QTRY_VERIFY(fromTheEventLoop);

        const auto unreachable = [] {
            return Database::openPostgres(QStringLiteral("127.0.0.1"), 9, QStringLiteral("varnel"),
                QStringLiteral("varnel"), QStringLiteral("egal"));
        };
        QVERIFY_THROWS_EXCEPTION(DatabaseError, DatabaseThread{unreachable});
    }
};

QTEST_GUILESS_MAIN(DatabaseTest)
#include "DatabaseTest.moc"
