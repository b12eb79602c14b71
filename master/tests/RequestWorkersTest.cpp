// The request workers behind the real command server, on SQLite and on PostgreSQL: raw clients on
// 127.0.0.x send lines and read the reply blocks; the tables show each worker's effect.
#include "master/core/server/MasterCommandServer.h"
#include "master/core/server/ProgramTreeFile.h"
#include "master/core/server/ProgramTreeWriter.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RawClient.h"
#include "master/tests/support/TestPorts.h"
#include "master/tests/support/Seed.h"

#include "common/Ident.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <tuple>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::MasterFixture;
using varnel::master::test::RawClient;

namespace {

const quint16 ServerPort = varnel::master::test::portOfThisProcess(46200);
const QString PcA = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
const QString PcB = QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
const QString Session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QString NoProfileFlags(17, QLatin1Char('0'));

// Records what the workers tell the windows, connected as each window connects: the lesson view,
// the classroom console, the thumbnail grid, the speed bar and the progress window.
class RecordingWindows : public QObject {
public:
    QStringList calls;
    void listenTo(MasterEvents& events)
    {
        disconnect();
        connect(&events, &MasterEvents::onlineStateChanged, this, [this](const QString& ident) { calls << "refresh " + ident; });
        connect(&events, &MasterEvents::clientSignedIn, this, [this](const QString& ident) { calls << "reapply " + ident; });
        connect(&events, &MasterEvents::loginReceived, this,
            [this](const net::CommandRequest& r) { calls << "online " + r.peerAddress; });
        connect(&events, &MasterEvents::addressSignedOut, this, [this](const QString& address) { calls << "lesson offline " + address; });
        connect(&events, &MasterEvents::addressSignedOut, this, [this](const QString& address) { calls << "console offline " + address; });
        for (int view = 0; view < 2; ++view) // the grid and the speed bar
            connect(&events, &MasterEvents::addressSignedOut, this, [this](const QString& address) { calls << "placeholder " + address; });
        connect(&events, &MasterEvents::lessonStarted, this,
            [this](const net::CommandRequest& r) { calls << "working " + QString::fromStdString(r.line); });
        connect(&events, &MasterEvents::workResultReady, this, [this](const net::CommandRequest& r) {
            calls << "result " + QString::fromStdString(r.field(4)) + " from " + r.peerAddress;
        });
        connect(&events, &MasterEvents::programTreeStatus, this, [this](const QString& text) { calls << "status " + text; });
        connect(&events, &MasterEvents::programTreeFinished, this, [this] { calls << "close"; });
    }
};

// A program tree as a pupil PC sends it: one profile with one shortcut, no icons.
QByteArray programTreeOf(const std::string& shortcut)
{
    TreeList tree;
    tree.addRow("anna").addChild().setValue(0, shortcut);
    TKvStreams container;
    container.AddStream("TREE", TreeListStream::write(tree));
    std::string bytes;
    container.SaveToStream(bytes);
    return QByteArray::fromStdString(bytes);
}

std::string loginLine(const QString& ident, const QString& user = QStringLiteral("schueler"))
{
    return QStringLiteral("LOGIN,\"PC 1\",%1,\"Raum 1\",\"%2\"").arg(ident, user).toStdString();
}

} // namespace

class RequestWorkersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void getGroupsListsEveryRoomTheConsoleKnows();
    void registerRecordsThenAlters();
    void registerReadsQuotedFieldsByTheRules();
    void loginOfAnUnregisteredPcRecordsNothing();
    void loginRecordsTheSignInAndAnswersWithoutProfile();
    void loginAnswersWithTheSessionProfile();
    void repliesOfInterleavedRequestsStayApart();
    void signInsOfOneTurnCommitTogetherAndFailAlone();
    void signInsOfOneTurnAnswerEachWithItsOwnProfile();
    void aSignInReplacesThePcsRow();
    void secureChecksTheTeacherAccount();
    void keywordsInsideFieldsStartNothing();
    void logoutSignsOutEveryPcOfTheAddress();
    void aLogoutAfterSignInsFollowsTheirWrites();
    void aDroppedConnectionSignsThePcOut();
    void aLateDropKeepsTheNewerConnectionsSignIn();
    void lessonLinesGoToTheLessonView();
    void pingIsDropped();
    void failingDatabaseStillAnswers();
    void programTreeIsStoredFromTheAskedPcOnly();
    void readyRegAppEndsTheRequest();
    void unsafeRoomNamesNeverNameAFile();
    void failedProgramTreeStoreEndsTheIntake();
    void startUpServesCommandsOnTheBasePort();

private:
    RawClient& connect(const QString& address);
    void registerPc(const QString& ident, const QString& room = QStringLiteral("Raum 1"));

    test::BothEngines engines;
    std::unique_ptr<MasterFixture> fixture;
    RecordingWindows windows;
    std::unique_ptr<MasterCommandServer> server;
    std::vector<std::unique_ptr<RawClient>> clients;
};

void RequestWorkersTest::initTestCase_data()
{
    test::BothEngines::addRows();
}

void RequestWorkersTest::initTestCase()
{
    QVERIFY2(engines.start(), "no test PostgreSQL: run the tests through scripts/test");
}

void RequestWorkersTest::cleanupTestCase()
{
    engines.stop();
}

void RequestWorkersTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    windows.calls.clear();
    windows.listenTo(fixture->main.Events);
    server = std::make_unique<MasterCommandServer>(fixture->main);
    server->listen(ServerPort, QHostAddress(QStringLiteral("127.0.0.1")));
}

void RequestWorkersTest::cleanup()
{
    clients.clear();
    server.reset();
    fixture.reset();
}

RawClient& RequestWorkersTest::connect(const QString& address)
{
    clients.push_back(std::make_unique<RawClient>(address, ServerPort));
    return *clients.back();
}

void RequestWorkersTest::registerPc(const QString& ident, const QString& room)
{
    RawClient& client = connect(QStringLiteral("127.0.0.59"));
    client.sendLine(QStringLiteral("Register,%1,\"PC 1\",\"%2\"").arg(ident, room).toStdString());
    QCOMPARE(client.readReplyRows().value(0), QStringLiteral("REGISTER OK"));
}

void RequestWorkersTest::getGroupsListsEveryRoomTheConsoleKnows()
{
    RawClient& client = connect(QStringLiteral("127.0.0.2"));
    client.sendLine("GetGroups");
    QCOMPARE(client.readReplyRows(), QStringList{"NO GROUPS FOUND"});

    // A fresh install: rooms of the room editor, no program tree yet.
    test::seed::room(fixture->db(), QStringLiteral("{R0000000-0000-0000-0000-000000000001}"), QStringLiteral("Physik"));
    test::seed::room(fixture->db(), QStringLiteral("{R0000000-0000-0000-0000-000000000002}"), QStringLiteral("Raum 1"));
    client.sendLine("GetGroups");
    QCOMPARE(client.readReplyRows(), (QStringList{"Physik", "Raum 1"}));

    for (const char* room : {"Raum 2", "Raum 1", "Raum 1 ", "Werkraum"})
        test::seed::programTree(fixture->db(), QString::fromLatin1(room));
    test::seed::client(fixture->db(), PcA, QStringLiteral("PC 7"), QStringLiteral("Aula"));
    client.sendLine("GetGroups");
    QCOMPARE(client.readReplyRows(), (QStringList{"Aula", "Physik", "Raum 1", "Raum 2", "Werkraum"}));
}

void RequestWorkersTest::registerRecordsThenAlters()
{
    RawClient& client = connect(QStringLiteral("127.0.0.3"));
    client.sendLine(QStringLiteral("Register,%1,\"PC 7\",\"Raum 1\"").arg(PcA).toStdString());
    QCOMPARE(client.readReplyRows(), (QStringList{"REGISTER OK", " ", "NEW"}));
    client.sendLine(QStringLiteral("Register,%1,\"PC 8\",\"Raum 2\"").arg(PcA).toStdString());
    QCOMPARE(client.readReplyRows(), (QStringList{"REGISTER OK", " ", "ALTER"}));

    QSqlQuery q = fixture->db().query(
        QStringLiteral("SELECT RGC_LFDNR, RGC_IDENT, RGC_ROOM, RGC_SIGN, RGC_CREATESTAMP, RGC_CHANGESTAMP FROM REGCLIENTS"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), PcA);
    QCOMPARE(q.value(1).toString(), PcA);
    QCOMPARE(q.value(2).toString(), QStringLiteral("Raum 2"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("PC 8"));
    QCOMPARE(q.value(4).toString().size(), 19);
    QCOMPARE(q.value(5).toString().size(), 19);
    QVERIFY(!q.next());
}

void RequestWorkersTest::registerReadsQuotedFieldsByTheRules()
{
    RawClient& client = connect(QStringLiteral("127.0.0.4"));
    // A sign with blanks and commas stays one field; a room without its closing quote loses its last letter.
    client.sendLine(QStringLiteral("Register,%1,\"PC 1, links\",\"Raum").arg(PcA).toStdString());
    QCOMPARE(client.readReplyRows(), (QStringList{"REGISTER OK", " ", "NEW"}));
    // cp1252 on the wire, Unicode in the database.
    client.sendLine(QStringLiteral("Register,%1,\"PC \xe4\",\"R\xe4um\"").arg(PcB).toLatin1().toStdString());
    QCOMPARE(client.readReplyRows(), (QStringList{"REGISTER OK", " ", "NEW"}));
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT RGC_SIGN FROM REGCLIENTS WHERE RGC_IDENT = ?"), {PcA}).toString(),
        QStringLiteral("PC 1, links"));
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT RGC_ROOM FROM REGCLIENTS WHERE RGC_IDENT = ?"), {PcA}).toString(),
        QStringLiteral("Rau"));
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT RGC_ROOM FROM REGCLIENTS WHERE RGC_IDENT = ?"), {PcB}).toString(),
        QStringLiteral("Räum"));
}

void RequestWorkersTest::loginOfAnUnregisteredPcRecordsNothing()
{
    RawClient& client = connect(QStringLiteral("127.0.0.5"));
    client.sendLine(loginLine(PcA));
    QCOMPARE(client.readReplyRows(), (QStringList{"NO PROFILE", NoProfileFlags, ""}));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 0);
    QVERIFY(windows.calls.isEmpty()); // no re-apply, no online mark
}

void RequestWorkersTest::loginRecordsTheSignInAndAnswersWithoutProfile()
{
    registerPc(PcA);
    RawClient& client = connect(QStringLiteral("127.0.0.6"));
    client.sendLine(loginLine(PcA, QStringLiteral("Max Muster")));
    QCOMPARE(client.readReplyRows(), (QStringList{"NO PROFILE", NoProfileFlags, ""}));
    QCOMPARE(windows.calls, (QStringList{"refresh " + PcA, "reapply " + PcA, "online 127.0.0.6"}));

    QSqlQuery q = fixture->db().query(
        QStringLiteral("SELECT CON_LFDNR, CON_ROOM, CON_USERSIGN, CON_IP, CON_USERNAME, CON_CREATESTAMP FROM CONNECTED"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), PcA);
    QCOMPARE(q.value(1).toString(), QStringLiteral("Raum 1"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("PC 1"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("127.0.0.6"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("Max Muster"));
    QCOMPARE(q.value(5).toString().size(), 19);

    // Without the user-name field the user is one blank, which reads back empty.
    client.sendLine(QStringLiteral("LOGIN,\"PC 1\",%1,\"Raum 1\"").arg(PcA).toStdString());
    QCOMPARE(client.readReplyRows().size(), 3);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERNAME = ''")), 1);
}

void RequestWorkersTest::loginAnswersWithTheSessionProfile()
{
    registerPc(PcA);
    db::Database& db = fixture->db();
    QVariantList row{Session, QStringLiteral("0101"), QStringLiteral("{ROLE}"), PcA + " "};
    for (int i = 0; i <= 15; ++i)
        row << (i == 0 || i == 3 || i == 15);
    row << QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}") << true << true; // PROGRAMMID, FLAG_16, FLAG_17
    test::seed::restrictionRow(db, row);
    for (const auto& [app, link] : {std::pair{"{APP-0001-LONG-ENOUGH}", "C:\\Programme\\Writer.exe"},
             std::pair{"{APP-0002-LONG-ENOUGH}", "C:\\Programme\\Rechner.exe"}}) {
        test::seed::startMenuEntry(db, Session, PcA, QString::fromLatin1(app), QStringLiteral("x"));
        test::seed::program(db, QString::fromLatin1(app), {}, QString::fromLatin1(link));
    }

    RawClient& client = connect(QStringLiteral("127.0.0.7"));
    client.sendLine(loginLine(PcA));
    QStringList rows = client.readReplyRows();
    QCOMPARE(rows.mid(0, 3), (QStringList{"LOGIN OK", "10010000000000011", "{6B29FC40-CA47-1067-B31D-00DD010662DA}"}));
    QStringList links = rows.mid(3);
    links.sort();
    QCOMPARE(links, (QStringList{"C:\\Programme\\Rechner.exe", "C:\\Programme\\Writer.exe"}));

    // A short session ident and a short program ident count as none.
    db.execute(QStringLiteral("UPDATE DADUVIVUVARU SET SHP_SESSIONID = ?, SHP_PROGRAMMID = ?"), {"{SHORT}", "abc"});
    client.sendLine(loginLine(PcA));
    QCOMPARE(client.readReplyRows().mid(0, 3), (QStringList{"NO PROFILE", "10010000000000011", ""}));
}

void RequestWorkersTest::repliesOfInterleavedRequestsStayApart()
{
    registerPc(PcA);
    RawClient& a = connect(QStringLiteral("127.0.0.8"));
    RawClient& b = connect(QStringLiteral("127.0.0.9"));
    a.sendLine(QStringLiteral("Register,%1,\"PC 9\",\"Raum 9\"").arg(PcB).toStdString());
    b.sendLine(loginLine(PcA));
    a.sendLine("GetGroups");
    b.sendLine("SECURE,\"NIEMAND\",\"X\"");
    QCOMPARE(a.readReplyRows(), (QStringList{"REGISTER OK", " ", "NEW"}));
    QCOMPARE(b.readReplyRows(), (QStringList{"NO PROFILE", NoProfileFlags, ""}));
    QCOMPARE(a.readReplyRows(), (QStringList{"Raum 1", "Raum 9"})); // the rooms the PCs registered in
    QCOMPARE(b.readReplyRows(), QStringList{"UNAUTHORISIERT"});
    QVERIFY(a.staysSilent(100) && b.staysSilent(100));
}

void RequestWorkersTest::signInsOfOneTurnCommitTogetherAndFailAlone()
{
    const QString pcC = QStringLiteral("{CCCCCCCC-0000-4000-8000-000000000003}");
    for (const QString& ident : {PcA, PcB, pcC})
        registerPc(ident);
    // The database refuses PC B's row.
    db::Database& db = fixture->db();
    if (db.engine() == db::Engine::Sqlite) {
        db.execute(QStringLiteral("CREATE TRIGGER REFUSE_PC BEFORE INSERT ON CONNECTED WHEN NEW.CON_LFDNR = '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(PcB));
    } else {
        db.execute(QStringLiteral("CREATE FUNCTION REFUSE_PC() RETURNS trigger AS $$ BEGIN IF NEW.CON_LFDNR = '%1' THEN "
                                  "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql").arg(PcB));
        db.execute(QStringLiteral("CREATE TRIGGER REFUSE_PC BEFORE INSERT ON CONNECTED FOR EACH ROW EXECUTE FUNCTION REFUSE_PC()"));
    }
    // Another connection to the same database sees only what is committed.
    QFETCH_GLOBAL(QString, engine);
    const std::unique_ptr<db::Database> observer = engine == QStringLiteral("sqlite")
        ? db::Database::openSqlite(fixture->main.DataBaseDir + QStringLiteral("/TABLARO.sqlite"))
        : db::Database::openPostgres(test::postgresHost(), test::postgresPort(), fixture->main.DatabaseName,
              test::postgresUser(), QStringLiteral("trusted"));

    // Three sign-ins in one write: one turn, one batch.
    RawClient& client = connect(QStringLiteral("127.0.0.14"));
    client.send(loginLine(PcA) + "\r\n" + loginLine(PcB) + "\r\n" + loginLine(pcC) + "\r\n");
    const QStringList noProfile = {"NO PROFILE", NoProfileFlags, ""};
    QCOMPARE(client.readReplyRows(), noProfile);
    // The reply came after the commit: its row is there for everyone.
    QCOMPARE(observer->scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_LFDNR = ?"), {PcA}).toInt(), 1);
    QCOMPARE(client.readReplyRows(), noProfile); // PC B: its write failed, its reply is its own
    QCOMPARE(client.readReplyRows(), noProfile);
    QVERIFY(client.staysSilent(100));
    QSqlQuery q = fixture->db().query(QStringLiteral("SELECT CON_LFDNR FROM CONNECTED ORDER BY CON_LFDNR"));
    QStringList signedIn;
    while (q.next())
        signedIn << q.value(0).toString();
    QCOMPARE(signedIn, (QStringList{PcA, pcC}));
}

void RequestWorkersTest::signInsOfOneTurnAnswerEachWithItsOwnProfile()
{
    // PC A has the session's profile with a start menu, PC C a row of no session and a start menu
    // whose first entry belongs to none; PC B is not registered.
    const QString pcC = QStringLiteral("{CCCCCCCC-0000-4000-8000-000000000003}");
    registerPc(PcA);
    registerPc(pcC);
    db::Database& db = fixture->db();
    for (const auto& [pc, session, program] : {std::tuple{PcA, Session, QStringLiteral("{PROGRAM-OF-PC-A}")},
             std::tuple{pcC, QStringLiteral("{SHORT}"), QStringLiteral("{PROGRAM-OF-PC-C}")}}) {
        QVariantList row{session, QStringLiteral("0101"), QStringLiteral("{ROLE}"), pc};
        for (int i = 0; i <= 15; ++i)
            row << (pc == PcA ? i == 1 : i == 2);
        row << program << false << false;
        test::seed::restrictionRow(db, row);
    }
    test::seed::program(db, QStringLiteral("{APP-A}"), {}, QStringLiteral("C:\\Programme\\Writer.exe"));
    test::seed::program(db, QStringLiteral("{APP-C}"), {}, QStringLiteral("C:\\Programme\\Rechner.exe"));
    test::seed::startMenuEntry(db, Session, PcA, QStringLiteral("{APP-A}"), QStringLiteral("x"));
    test::seed::startMenuEntry(db, QStringLiteral("{SHORT}"), pcC, QStringLiteral("{APP-C}"), QStringLiteral("x"));

    // Four sign-ins in one write, PC A twice: one turn, one batch.
    RawClient& client = connect(QStringLiteral("127.0.0.17"));
    client.send(loginLine(PcA, QStringLiteral("erster")) + "\r\n" + loginLine(PcB) + "\r\n" + loginLine(pcC) + "\r\n"
        + loginLine(PcA, QStringLiteral("zweiter")) + "\r\n");
    const QStringList pcA = {"LOGIN OK", "01000000000000000", "{PROGRAM-OF-PC-A}", "C:\\Programme\\Writer.exe"};
    QCOMPARE(client.readReplyRows(), pcA);
    QCOMPARE(client.readReplyRows(), (QStringList{"NO PROFILE", NoProfileFlags, ""}));
    QCOMPARE(client.readReplyRows(), (QStringList{"NO PROFILE", "00100000000000000", "{PROGRAM-OF-PC-C}"}));
    QCOMPARE(client.readReplyRows(), pcA);
    QVERIFY(client.staysSilent(100));
    QSqlQuery q = db.query(QStringLiteral("SELECT CON_LFDNR, CON_USERNAME FROM CONNECTED ORDER BY CON_LFDNR"));
    QStringList signedIn;
    while (q.next())
        signedIn << q.value(0).toString() + " " + q.value(1).toString();
    QCOMPARE(signedIn, (QStringList{PcA + " zweiter", pcC + " schueler"}));
}

void RequestWorkersTest::aSignInReplacesThePcsRow()
{
    registerPc(PcA);
    RawClient& first = connect(QStringLiteral("127.0.0.15"));
    first.sendLine(loginLine(PcA, QStringLiteral("erster")));
    QCOMPARE(first.readReplyRows().value(0), QStringLiteral("NO PROFILE"));
    // The PC comes back from another address before its old connection is noticed as gone.
    RawClient& second = connect(QStringLiteral("127.0.0.16"));
    second.sendLine(loginLine(PcA, QStringLiteral("zweiter")));
    QCOMPARE(second.readReplyRows().value(0), QStringLiteral("NO PROFILE"));
    QSqlQuery q = fixture->db().query(QStringLiteral("SELECT CON_IP, CON_USERNAME FROM CONNECTED"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("127.0.0.16"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("zweiter"));
    QVERIFY(!q.next());
    // The old connection's drop leaves the new sign-in alone (its sign-out runs as the server
    // counts it gone).
    const int open = server->connectionCount();
    first.abort();
    QTRY_COMPARE_WITH_TIMEOUT(server->connectionCount(), open - 1, 30000);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 1);
}

void RequestWorkersTest::secureChecksTheTeacherAccount()
{
    fixture->main.CreateAdministrator(QStringLiteral("ADMIN"), QStringLiteral("GEHEIM\"1"));
    RawClient& client = connect(QStringLiteral("127.0.0.10"));
    const std::vector<std::pair<std::string, QString>> cases = {
        {"SECURE,\"ADMIN\",\"GEHEIM\"\"1\"", "OK"},
        {"SECURE,\"ADMIN\",\"GEHEIM\"", "UNAUTHORISIERT"},
        {"SECURE,\"admin\",\"GEHEIM\"\"1\"", "UNAUTHORISIERT"},
        {"SECURE,\"ADMIN\"", "UNAUTHORISIERT"},
        {"SECURE", "UNAUTHORISIERT"},
    };
    for (const auto& [line, expected] : cases) {
        client.sendLine(line);
        QCOMPARE(client.readReplyRows(), QStringList{expected});
    }
}

void RequestWorkersTest::keywordsInsideFieldsStartNothing()
{
    registerPc(PcA);
    RawClient& client = connect(QStringLiteral("127.0.0.11"));
    client.sendLine(loginLine(PcA, QStringLiteral("LOGOUT")));
    QCOMPARE(client.readReplyRows().value(0), QStringLiteral("NO PROFILE"));
    // A password holding LOGIN and LOGOUT neither signs in nor out.
    client.sendLine("SECURE,\"ADMIN\",\"LOGIN,LOGOUT\"");
    QCOMPARE(client.readReplyRows(), QStringList{"UNAUTHORISIERT"});
    client.sendLine(QStringLiteral("Register,%1,\"LESSON-PC\",\"LOGIN\"").arg(PcA).toStdString());
    QCOMPARE(client.readReplyRows(), (QStringList{"REGISTER OK", " ", "ALTER"}));
    QVERIFY(client.staysSilent(100));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 1);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERNAME = 'LOGOUT'")), 1);
    for (const QString& call : windows.calls)
        QVERIFY2(!call.startsWith("working") && !call.contains("offline"), qPrintable(call));
}

void RequestWorkersTest::logoutSignsOutEveryPcOfTheAddress()
{
    registerPc(PcA);
    registerPc(PcB);
    RawClient& first = connect(QStringLiteral("127.0.0.12"));
    RawClient& second = connect(QStringLiteral("127.0.0.12"));
    RawClient& elsewhere = connect(QStringLiteral("127.0.0.13"));
    first.sendLine(loginLine(PcA));
    second.sendLine(loginLine(PcB));
    elsewhere.sendLine(loginLine(PcB));
    for (RawClient* c : {&first, &second, &elsewhere})
        QCOMPARE(c->readReplyRows().size(), 3);
    windows.calls.clear();

    first.sendLine("LOGOUT");
    QTRY_COMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_IP = '127.0.0.12'")), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 1);
    QCOMPARE(windows.calls, (QStringList{"lesson offline 127.0.0.12", "console offline 127.0.0.12",
                                "placeholder 127.0.0.12", "placeholder 127.0.0.12"}));
    QVERIFY(first.staysSilent(100));
}

void RequestWorkersTest::aLogoutAfterSignInsFollowsTheirWrites()
{
    // The LOGOUT comes in the same write as the sign-ins: it signs out the rows they wrote.
    registerPc(PcA);
    registerPc(PcB);
    RawClient& client = connect(QStringLiteral("127.0.0.15"));
    client.send(loginLine(PcA) + "\r\n" + loginLine(PcB) + "\r\nLOGOUT\r\nGetGroups\r\n");
    QCOMPARE(client.readReplyRows().size(), 3);
    QCOMPARE(client.readReplyRows().size(), 3);
    QCOMPARE(client.readReplyRows(), QStringList{"Raum 1"}); // after the LOGOUT
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 0);
}

void RequestWorkersTest::aDroppedConnectionSignsThePcOut()
{
    registerPc(PcA);
    RawClient& client = connect(QStringLiteral("127.0.0.14"));
    client.sendLine(loginLine(PcA));
    QCOMPARE(client.readReplyRows().size(), 3);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 1);
    client.abort();
    QTRY_COMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 0);
    QVERIFY(windows.calls.contains("console offline 127.0.0.14"));
}

void RequestWorkersTest::aLateDropKeepsTheNewerConnectionsSignIn()
{
    registerPc(PcA);
    registerPc(PcB);
    const QString countA = QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_LFDNR = ?");
    // The PC lost its link; the master has not noticed yet, and the PC signs in again.
    RawClient& stale = connect(QStringLiteral("127.0.0.15"));
    stale.sendLine(loginLine(PcA));
    QCOMPARE(stale.readReplyRows().size(), 3);
    RawClient& fresh = connect(QStringLiteral("127.0.0.15"));
    fresh.sendLine(loginLine(PcA));
    QCOMPARE(fresh.readReplyRows().size(), 3);
    // A second PC behind the same address signs in on a connection that will drop.
    RawClient& other = connect(QStringLiteral("127.0.0.15"));
    other.sendLine(loginLine(PcB));
    QCOMPARE(other.readReplyRows().size(), 3);
    windows.calls.clear();

    stale.abort();
    QTRY_COMPARE(server->connectionCount(), 4); // the two registering connections are still open
    QVERIFY(fixture->count(countA, {PcA}) >= 1);
    QVERIFY(!windows.calls.contains("console offline 127.0.0.15"));

    other.abort(); // its PC has no other connection: only its rows go
    QTRY_COMPARE(fixture->count(countA, {PcB}), 0);
    QVERIFY(fixture->count(countA, {PcA}) >= 1);

    fresh.close(); // the last signed-in connection of the address: the address goes offline
    QTRY_COMPARE(fixture->count(countA, {PcA}), 0);
    QVERIFY(windows.calls.contains("console offline 127.0.0.15"));
}

void RequestWorkersTest::lessonLinesGoToTheLessonView()
{
    RawClient& client = connect(QStringLiteral("127.0.0.16"));
    const std::string lesson = QStringLiteral("LESSON,\"7a\",\"Muster\",\"Max\",%1\",\"PC 1\"").arg(PcA).toStdString();
    client.sendLine(lesson);
    client.sendLine(QStringLiteral("WORKRESULT,\"7a\",\"Muster\",\"Max\",%1\",\"PC 1\"").arg(PcA).toStdString());
    QTRY_COMPARE(windows.calls.size(), 2);
    QCOMPARE(windows.calls[0], "working " + QString::fromStdString(lesson));
    QCOMPARE(windows.calls[1], "result " + PcA + "\" from 127.0.0.16");
    QVERIFY(client.staysSilent(100));
}

void RequestWorkersTest::pingIsDropped()
{
    registerPc(PcA);
    RawClient& client = connect(QStringLiteral("127.0.0.17"));
    client.sendLine("PING");
    QVERIFY(client.staysSilent());
    QVERIFY(windows.calls.isEmpty());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 0);
}

void RequestWorkersTest::failingDatabaseStillAnswers()
{
    for (const char* table : {"PRGTREE", "USERS", "REGCLIENTS", "CONNECTED", "DADUVIVUVARU"})
        fixture->db().execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    RawClient& client = connect(QStringLiteral("127.0.0.18"));
    client.sendLine("GetGroups");
    QCOMPARE(client.readReplyRows(), QStringList{"NO GROUPS FOUND"});
    client.sendLine("SECURE,\"ADMIN\",\"GEHEIM\"");
    QCOMPARE(client.readReplyRows(), QStringList{"UNAUTHORISIERT"});
    client.sendLine(QStringLiteral("Register,%1,\"PC 1\",\"Raum 1\"").arg(PcA).toStdString());
    const QStringList registered = client.readReplyRows();
    QCOMPARE(registered.size(), 5);
    QCOMPARE(registered[0], QStringLiteral("ERROR"));
    QVERIFY(!registered[1].isEmpty());
    QCOMPARE(registered.mid(2), (QStringList{"REGISTER OK", " ", "ALTER"}));
    client.sendLine(loginLine(PcA));
    QCOMPARE(client.readReplyRows(), (QStringList{"NO PROFILE", NoProfileFlags, ""}));
}

void RequestWorkersTest::programTreeIsStoredFromTheAskedPcOnly()
{
    const QByteArray tree = programTreeOf("Editor");
    const QByteArray newTree = programTreeOf("Rechner");
    fixture->main.ProgramTree.begin(QStringLiteral(" Raum 1 "), QStringLiteral("127.0.0.20"));
    QVERIFY(fixture->main.ProgramTreeIntake);
    fixture->main.BigImageIntake = true;

    RawClient& asked = connect(QStringLiteral("127.0.0.20"));
    asked.sendLine("WorkRegApp,Raum 1,PC 1");
    QTRY_COMPARE(windows.calls, QStringList{"status " + CollectingStatusText});
    QVERIFY(!fixture->main.BigImageIntake);

    const auto store = [this](const QByteArray& block, const QString& sender) {
        return ProgramTreeWriter::WriteRegistryTree(fixture->main, block, sender);
    };
    QVERIFY(!store("a picture", QStringLiteral("127.0.0.21")));
    QVERIFY(fixture->main.ProgramTreeIntake);
    QVERIFY(store(tree, QStringLiteral("127.0.0.20")));
    QVERIFY(!fixture->main.ProgramTreeIntake);
    QVERIFY(!store(tree, QStringLiteral("127.0.0.20"))); // the request is over

    QFile file(fixture->main.DataBaseDir + QStringLiteral("/Raum 1.prg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), tree);
    QSqlQuery q = fixture->db().query(
        QStringLiteral("SELECT TRE_LFDNR, TRE_IDENT, TRE_USERID, TRE_ROOM, TRE_TREE, TRE_CREATESTAMP FROM PRGTREE"));
    QVERIFY(q.next());
    QVERIFY(isIdent(q.value(0).toString().toStdString()) && isIdent(q.value(1).toString().toStdString()));
    QVERIFY(q.value(0) != q.value(1));
    QCOMPARE(q.value(2).toString(), ProgramTreeWriterIdent);
    QCOMPARE(q.value(3).toString(), QStringLiteral("Raum 1"));
    QCOMPARE(q.value(4).toByteArray(), tree);
    QCOMPARE(q.value(5).toString().size(), 19);
    QVERIFY(!q.next());

    // A new tree of the same room replaces the old one.
    fixture->main.ProgramTree.begin(QStringLiteral("Raum 1"), QStringLiteral("127.0.0.20"));
    QVERIFY(store(newTree, QStringLiteral("127.0.0.20")));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM PRGTREE")), 1);
    asked.sendLine("GetGroups");
    QCOMPARE(asked.readReplyRows(), QStringList{"Raum 1"});
}

void RequestWorkersTest::readyRegAppEndsTheRequest()
{
    fixture->main.ProgramTree.begin(QStringLiteral("Raum 1"), QStringLiteral("127.0.0.22"));
    RawClient& asked = connect(QStringLiteral("127.0.0.22"));
    asked.sendLine("ReadyRegApp");
    QTRY_COMPARE(windows.calls, (QStringList{"status " + ReadyStatusText, "close"}));
    QVERIFY(!fixture->main.ProgramTreeIntake);
    QVERIFY(!ProgramTreeWriter::WriteRegistryTree(fixture->main, "late tree", QStringLiteral("127.0.0.22")));
    QVERIFY(asked.staysSilent(100));
}

void RequestWorkersTest::unsafeRoomNamesNeverNameAFile()
{
    const QStringList unsafe = {QStringLiteral("../../etc/cron.d/x"), QStringLiteral(".."), QStringLiteral("a..b"),
        QStringLiteral("Raum/1"), QStringLiteral("Raum\\1"), QStringLiteral("C:Raum"), QStringLiteral("Raum\t1"),
        QStringLiteral("Raum\x7f"), QString()};
    for (const QString& room : unsafe) {
        QVERIFY2(!ProgramTreeFile::isSafeRoomName(room), qPrintable(room));
        QVERIFY(ProgramTreeFile::path(fixture->main.DataBaseDir, room).isEmpty());
        fixture->main.ProgramTree.begin(room, QStringLiteral("127.0.0.23"));
        QVERIFY(!ProgramTreeWriter::WriteRegistryTree(fixture->main, "tree", QStringLiteral("127.0.0.23")));
        QVERIFY(!fixture->main.ProgramTreeIntake);
    }
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM PRGTREE")), 0);
    QDirIterator files(fixture->home.path(), {QStringLiteral("*.prg")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!files.hasNext());
    QVERIFY(ProgramTreeFile::isSafeRoomName(QStringLiteral("Raum 1.2 (Süd)")));
}

void RequestWorkersTest::failedProgramTreeStoreEndsTheIntake()
{
    test::seed::programTree(fixture->db(), QStringLiteral("Raum 1"), QByteArray("old tree"));
    // A column the insert needs is gone: the insert fails, and the room keeps its old tree row.
    fixture->db().execute(QStringLiteral("ALTER TABLE PRGTREE RENAME COLUMN TRE_USERID TO TRE_GONE"));
    fixture->main.ProgramTree.begin(QStringLiteral("Raum 1"), QStringLiteral("127.0.0.24"));
    const QByteArray newTree = programTreeOf("Editor");
    QVERIFY(!ProgramTreeWriter::WriteRegistryTree(fixture->main, newTree, QStringLiteral("127.0.0.24")));
    QVERIFY(!fixture->main.ProgramTreeIntake);
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT TRE_TREE FROM PRGTREE WHERE TRE_ROOM = ?"), {"Raum 1"})
                 .toByteArray(),
        QByteArray("old tree"));
    QVERIFY(QFile::exists(fixture->main.DataBaseDir + QStringLiteral("/Raum 1.prg"))); // the file stays
}

void RequestWorkersTest::startUpServesCommandsOnTheBasePort()
{
    MasterServerSet servers = createMasterServers(fixture->main);
    QVERIFY(servers.IPServer);
    // The base port's neighbours serve as fallbacks: a port of the range may be some other
    // connection's local port at this moment.
    int basePort = 0;
    const int first = test::portOfThisProcess(46300);
    for (int candidate = first; candidate < first + 10 && !basePort; ++candidate) {
        try {
            servers.IPServer->activate(MasterPorts::from(candidate));
            basePort = candidate;
        } catch (const std::exception&) {
        }
    }
    QVERIFY(basePort);
    RawClient client(QStringLiteral("127.0.0.25"), static_cast<quint16>(basePort));
    client.sendLine("GetGroups");
    QCOMPARE(client.readReplyRows(), QStringList{"NO GROUPS FOUND"});
    QCOMPARE(servers.IPServer->connectionCount(), 1);
    servers.IPServer->deactivate();
    QVERIFY(client.waitClosed());
    QCOMPARE(servers.IPServer->connectionCount(), 0);
}

QTEST_GUILESS_MAIN(RequestWorkersTest)
#include "RequestWorkersTest.moc"
