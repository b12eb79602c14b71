// The request workers behind the real command server, on SQLite and on PostgreSQL: raw clients on
// 127.0.0.x send lines and read the reply blocks; the tables show each worker's effect.
#include "master/core/server/MasterCommandServer.h"
#include "master/core/server/ProgramTreeFile.h"
#include "master/core/server/ProgramTreeWriter.h"
#include "master/core/server/RegistrationRate.h"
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
#include <QSignalSpy>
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

// The name each test PC is registered under: no two PCs share one.
QString nameOf(const QString& ident)
{
    return ident == PcA ? QStringLiteral("PC 1") : QStringLiteral("PC ") + ident.mid(1, 4);
}

std::string loginLine(const QString& ident, const QString& user = QStringLiteral("schueler"))
{
    return QStringLiteral("LOGIN,\"%1\",%2,\"Raum 1\",\"%3\"").arg(nameOf(ident.toUpper()), ident, user).toStdString();
}

std::string registerLine(const QString& ident, const QString& name, const QString& room = QStringLiteral("Raum 1"))
{
    return QStringLiteral("Register,%1,\"%2\",\"%3\"").arg(ident, name, room).toStdString();
}

const QStringList RegisteredNew = {"REGISTER OK", " ", "NEW"};
const QStringList RegisteredAgain = {"REGISTER OK", " ", "ALTER"};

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
    void aSecondAddressNeverTakesALivePcsPlace();
    void aConsoleRestartKeepsEveryPcsPlace();
    void oneNamePerPcAndIdentsWithoutCase();
    void registrationsAreBoundedInLength_data();
    void registrationsAreBoundedInLength();
    void aRegistrationFloodIsBoundedPerAddress();
    void newRegistrationsRegainTheirRate();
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
    void restartConsole();
    QString registered(const QString& column, const QString& ident);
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

void RequestWorkersTest::restartConsole()
{
    // What the console keeps in memory goes with its command server; the database stays.
    clients.clear();
    server.reset();
    server = std::make_unique<MasterCommandServer>(fixture->main);
    server->listen(ServerPort, QHostAddress(QStringLiteral("127.0.0.1")));
}

QString RequestWorkersTest::registered(const QString& column, const QString& ident)
{
    return fixture->db()
        .scalar(QStringLiteral("SELECT %1 FROM REGCLIENTS WHERE RGC_IDENT = ?").arg(column), {ident})
        .toString();
}

void RequestWorkersTest::registerPc(const QString& ident, const QString& room)
{
    RawClient& client = connect(QStringLiteral("127.0.0.59"));
    client.sendLine(registerLine(ident, nameOf(ident), room));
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
    // Once it has signed in from there, the PC may rename itself and move to another room.
    client.sendLine(QStringLiteral("LOGIN,\"PC 7\",%1,\"Raum 1\",\"anna\"").arg(PcA).toStdString());
    QCOMPARE(client.readReplyRows().size(), 3);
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
    // A row that a lost LOGOUT left, from another address the PC had before.
    test::seed::signedIn(fixture->db(), {.clientIdent = PcA, .createStamp = QStringLiteral("2024-01-01 08:00:00"),
                                            .room = QStringLiteral("Raum 1"), .clientSign = QStringLiteral("PC 1"),
                                            .address = QStringLiteral("127.0.0.16"), .userName = QStringLiteral("erster")});
    RawClient& pc = connect(QStringLiteral("127.0.0.15"));
    pc.sendLine(loginLine(PcA, QStringLiteral("zweiter")));
    QCOMPARE(pc.readReplyRows().value(0), QStringLiteral("NO PROFILE"));
    QSqlQuery q = fixture->db().query(QStringLiteral("SELECT CON_IP, CON_USERNAME FROM CONNECTED"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("127.0.0.15"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("zweiter"));
    QVERIFY(!q.next());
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
    const QString pcC = QStringLiteral("{CCCCCCCC-0000-0000-0000-000000000003}");
    registerPc(pcC);
    RawClient& first = connect(QStringLiteral("127.0.0.12"));
    RawClient& second = connect(QStringLiteral("127.0.0.12"));
    RawClient& elsewhere = connect(QStringLiteral("127.0.0.13"));
    first.sendLine(loginLine(PcA));
    second.sendLine(loginLine(PcB));
    elsewhere.sendLine(loginLine(pcC));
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

void RequestWorkersTest::aSecondAddressNeverTakesALivePcsPlace()
{
    registerPc(PcA);
    QSignalSpy claimed(&fixture->main.Events, &MasterEvents::pcClaimedByTwoAddresses);
    const QString real = QStringLiteral("127.0.0.18"), other = QStringLiteral("127.0.0.19");
    const QString addressOfA = QStringLiteral("SELECT CON_IP FROM CONNECTED WHERE CON_LFDNR = ?");
    RawClient& pc = connect(real);
    pc.sendLine(loginLine(PcA));
    QCOMPARE(pc.readReplyRows().size(), 3);

    // Another address signs in under the live PC's ident, twice, and asks to rename and move it.
    RawClient& impostor = connect(other);
    static int refusalLines = 0;
    refusalLines = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QStringLiteral("is signed in from")))
            ++refusalLines;
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
        impostor.sendLine(loginLine(PcA, QStringLiteral("fremd")));
        QCOMPARE(impostor.readReplyRows(), (QStringList{"NO PROFILE", NoProfileFlags, ""}));
    }
    qInstallMessageHandler(previous);
    QCOMPARE(refusalLines, 1);
    impostor.sendLine(QStringLiteral("Register,%1,\"PC 9\",\"Keller\"").arg(PcA).toStdString());
    QCOMPARE(impostor.readReplyRows().value(0), QStringLiteral("ERROR"));
    // Asked again with what is registered, nothing changes and nothing is refused.
    impostor.sendLine(QStringLiteral("Register,%1,\"PC 1\",\"Raum 1\"").arg(PcA).toStdString());
    QCOMPARE(impostor.readReplyRows(), (QStringList{"REGISTER OK", " ", "ALTER"}));

    QCOMPARE(fixture->db().scalar(addressOfA, {PcA}).toString(), real);
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT RGC_SIGN FROM REGCLIENTS WHERE RGC_IDENT = ?"), {PcA}).toString(),
        QStringLiteral("PC 1"));
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT RGC_ROOM FROM REGCLIENTS WHERE RGC_IDENT = ?"), {PcA}).toString(),
        QStringLiteral("Raum 1"));
    QCOMPARE(claimed.size(), 3);
    for (const QList<QVariant>& claim : claimed)
        QCOMPARE(claim, (QList<QVariant>{PcA, real, other}));
    // The console marks the PC on its row while it is signed in.
    QCOMPARE(fixture->main.PcWarnings.linesOf(PcA),
        QStringList{QStringLiteral("Von zwei Adressen beansprucht: 127.0.0.18, 127.0.0.19")});
    QCOMPARE(windows.calls.count("online " + other), 0);

    // The PC itself renames itself.
    pc.sendLine(QStringLiteral("Register,%1,\"PC 2\",\"Raum 2\"").arg(PcA).toStdString());
    QCOMPARE(pc.readReplyRows(), (QStringList{"REGISTER OK", " ", "ALTER"}));
    // Once its connection has ended, the PC may sign in from wherever it is now.
    pc.close();
    QTRY_COMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 0);
    QVERIFY(fixture->main.PcWarnings.linesOf(PcA).isEmpty());
    impostor.sendLine(QStringLiteral("LOGIN,\"PC 2\",%1,\"Raum 2\",\"anna\"").arg(PcA).toStdString());
    QCOMPARE(impostor.readReplyRows().size(), 3);
    QCOMPARE(fixture->db().scalar(addressOfA, {PcA}).toString(), other);
}

void RequestWorkersTest::aConsoleRestartKeepsEveryPcsPlace()
{
    registerPc(PcA);
    registerPc(PcB); // registered from .59, never signed in
    const QString real = QStringLiteral("127.0.0.30"), stranger = QStringLiteral("127.0.0.31");
    {
        RawClient& pc = connect(real);
        pc.sendLine(loginLine(PcA));
        QCOMPARE(pc.readReplyRows().size(), 3);
        pc.close();
        QTRY_COMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")), 0);
    }
    QCOMPARE(registered("RGC_LASTIP", PcA), real);
    QVERIFY(registered("RGC_LASTIP", PcB).isEmpty()); // a registration teaches no address

    restartConsole();
    windows.calls.clear();
    RawClient& other = connect(stranger);
    // Asked with what is registered: answered, nothing changes, and the stranger learns no place.
    other.sendLine(registerLine(PcA, QStringLiteral("PC 1")));
    QCOMPARE(other.readReplyRows(), RegisteredAgain);
    other.sendLine(registerLine(PcA, QStringLiteral("PC 9"), QStringLiteral("Keller")));
    const QStringList refused = other.readReplyRows();
    QCOMPARE(refused.value(0), QStringLiteral("ERROR"));
    QVERIFY2(refused.value(1).contains(QStringLiteral("zuletzt angemeldet")), qPrintable(refused.value(1)));
    // Its sign-in under the name it asked for is refused, and the PC's row says so.
    other.sendLine(QStringLiteral("LOGIN,\"PC 9\",%1,\"Keller\",\"fremd\"").arg(PcA).toStdString());
    QCOMPARE(other.readReplyRows(), (QStringList{"NO PROFILE", NoProfileFlags, ""}));
    QVERIFY(fixture->main.PcWarnings.linesOf(PcA).contains(PcWarningsStore::SignInRefusedText.arg(stranger)));
    // Not even from the address it registered from is a PC renamed that has never signed in.
    RawClient& registrar = connect(QStringLiteral("127.0.0.59"));
    registrar.sendLine(registerLine(PcB, QStringLiteral("PC 8")));
    QCOMPARE(registrar.readReplyRows().value(0), QStringLiteral("ERROR"));

    QCOMPARE(registered("RGC_SIGN", PcA), QStringLiteral("PC 1"));
    QCOMPARE(registered("RGC_ROOM", PcA), QStringLiteral("Raum 1"));
    QCOMPARE(registered("RGC_SIGN", PcB), nameOf(PcB));
    QCOMPARE(registered("RGC_LASTIP", PcA), real);
    QCOMPARE(windows.calls.count("online " + stranger), 0);

    // The real PC signs in as before and, from there, renames itself.
    RawClient& pc = connect(real);
    pc.sendLine(loginLine(PcA));
    QCOMPARE(pc.readReplyRows().size(), 3);
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT CON_IP FROM CONNECTED WHERE CON_LFDNR = ?"), {PcA}).toString(), real);
    QCOMPARE(windows.calls.count("online " + real), 1);
    pc.sendLine(registerLine(PcA, QStringLiteral("PC 2"), QStringLiteral("Raum 2")));
    QCOMPARE(pc.readReplyRows(), RegisteredAgain);
    QCOMPARE(registered("RGC_SIGN", PcA), QStringLiteral("PC 2"));
}

void RequestWorkersTest::oneNamePerPcAndIdentsWithoutCase()
{
    registerPc(PcA); // "PC 1"
    const QString pcAddress = QStringLiteral("127.0.0.32");
    RawClient& pc = connect(pcAddress);
    pc.sendLine(loginLine(PcA));
    QCOMPARE(pc.readReplyRows().size(), 3);

    // A new ident under a registered name, as the console compares names, is refused and says why.
    RawClient& newcomer = connect(QStringLiteral("127.0.0.33"));
    for (const QString& name : {QStringLiteral("PC 1"), QStringLiteral("pc 1"), QStringLiteral(" Pc 1 ")}) {
        newcomer.sendLine(registerLine(PcB, name));
        const QStringList rows = newcomer.readReplyRows();
        QCOMPARE(rows.value(0), QStringLiteral("ERROR"));
        QVERIFY2(rows.value(1).contains(QStringLiteral("anderen PC registriert"))
                     && rows.value(1).contains(QStringLiteral("\"Clients\"")),
            qPrintable(rows.value(1)));
        QCOMPARE(rows.mid(2), RegisteredAgain);
    }
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS")), 1);
    // Under a name of its own it is registered, and it cannot take the other's name later.
    newcomer.sendLine(registerLine(PcB, QStringLiteral("PC 2")));
    QCOMPARE(newcomer.readReplyRows(), RegisteredNew);
    newcomer.sendLine(QStringLiteral("LOGIN,\"PC 2\",%1,\"Raum 1\",\"anna\"").arg(PcB).toStdString());
    QCOMPARE(newcomer.readReplyRows().size(), 3);
    newcomer.sendLine(registerLine(PcB, QStringLiteral("PC 1")));
    QCOMPARE(newcomer.readReplyRows().value(0), QStringLiteral("ERROR"));
    QCOMPARE(registered("RGC_SIGN", PcB), QStringLiteral("PC 2"));

    // Another spelling of a live PC's ident is that PC: no twin, no second place.
    const QString lowerA = PcA.toLower();
    newcomer.sendLine(registerLine(lowerA, QStringLiteral("PC 1")));
    QCOMPARE(newcomer.readReplyRows(), RegisteredAgain);
    newcomer.sendLine(loginLine(lowerA));
    QCOMPARE(newcomer.readReplyRows(), (QStringList{"NO PROFILE", NoProfileFlags, ""}));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS")), 2);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_IP = ?"), {pcAddress}), 1);
    QCOMPARE(fixture->main.PcWarnings.linesOf(PcA),
        QStringList{PcWarningsStore::ClaimedTwiceText.arg(pcAddress + QStringLiteral(", 127.0.0.33"))});
    // From its own address the PC may spell its ident either way.
    pc.sendLine(loginLine(lowerA));
    QCOMPARE(pc.readReplyRows().size(), 3);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_LFDNR = ?"), {PcA}), 1);
}

void RequestWorkersTest::registrationsAreBoundedInLength_data()
{
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("accepted");
    const QString longest(64, QLatin1Char('x'));
    QTest::newRow("longest name and room") << PcA << longest << longest << true;
    QTest::newRow("name too long") << PcA << longest + "x" << "Raum 1" << false;
    QTest::newRow("room too long") << PcA << "PC 1" << longest + "x" << false;
    QTest::newRow("15 KB room") << PcA << "PC 1" << QString(15000, QLatin1Char('R')) << false;
    QTest::newRow("empty name") << PcA << "" << "Raum 1" << false;
    QTest::newRow("blank room") << PcA << "PC 1" << "   " << false;
    QTest::newRow("no GUID") << "{PC-1}" << "PC 1" << "Raum 1" << false;
    QTest::newRow("15 KB ident") << QString(15000, QLatin1Char('A')) << "PC 1" << "Raum 1" << false;
}

void RequestWorkersTest::registrationsAreBoundedInLength()
{
    QFETCH(QString, ident);
    QFETCH(QString, name);
    QFETCH(QString, room);
    QFETCH(bool, accepted);
    RawClient& client = connect(QStringLiteral("127.0.0.34"));
    client.sendLine(registerLine(ident, name, room));
    const QStringList rows = client.readReplyRows();
    QCOMPARE(rows.value(0), accepted ? QStringLiteral("REGISTER OK") : QStringLiteral("ERROR"));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS")), accepted ? 1 : 0);
}

void RequestWorkersTest::aRegistrationFloodIsBoundedPerAddress()
{
    // 1,000 Register lines of made-up PCs with 15 KB rooms in one go: none is kept, and an honest
    // PC is answered at once afterwards.
    RawClient& flood = connect(QStringLiteral("127.0.0.35"));
    const QString room(15000, QLatin1Char('R'));
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += registerLine(QString::fromStdString(newIdent()), QStringLiteral("PC %1").arg(i), room) + "\r\n";
    flood.send(lines);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(flood.readReplyRows().value(0), QStringLiteral("ERROR"));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS")), 0);

    // New PCs of a proper length: an address gets a few at once, then no more for a while.
    lines.clear();
    for (int i = 0; i < 50; ++i)
        lines += registerLine(QString::fromStdString(newIdent()), QStringLiteral("PC %1").arg(i)) + "\r\n";
    flood.send(lines);
    int kept = 0;
    for (int i = 0; i < 50; ++i) {
        const QStringList rows = flood.readReplyRows();
        if (rows == RegisteredNew)
            ++kept;
        else
            QVERIFY2(rows.value(1).contains(QStringLiteral("zu viele neue Clients")), qPrintable(rows.value(1)));
    }
    QCOMPARE(kept, RegistrationRate::Rules{}.burst);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS")), kept);

    // Another address, and a known PC from its own address, are not held back.
    RawClient& honest = connect(QStringLiteral("127.0.0.36"));
    honest.sendLine(registerLine(PcA, QStringLiteral("PC A")));
    QCOMPARE(honest.readReplyRows(), RegisteredNew);
    honest.sendLine(QStringLiteral("LOGIN,\"PC A\",%1,\"Raum 1\",\"anna\"").arg(PcA).toStdString());
    QCOMPARE(honest.readReplyRows().size(), 3);
    honest.sendLine("GetGroups");
    QCOMPARE(honest.readReplyRows(), QStringList{"Raum 1"});
}

void RequestWorkersTest::newRegistrationsRegainTheirRate()
{
    RegistrationRate::Rules rules;
    rules.burst = 3;
    rules.perNew = std::chrono::seconds(60);
    RegistrationRate rate(rules);
    const auto start = RegistrationRate::Clock::now();
    const QString address = QStringLiteral("127.0.1.40");
    const auto after = [&](int seconds) { return start + std::chrono::seconds(seconds); };
    // seconds after the start, and whether a new registration is allowed then
    const std::vector<std::pair<int, bool>> steps = {
        {0, true}, {0, true}, {1, true}, {2, false}, {59, false}, {61, true}, {62, false}, // one a minute
        {300, true}, {300, true}, {300, true}, {300, false}};                               // never more than the burst
    for (const auto& [seconds, allowed] : steps)
        QVERIFY2(rate.allow(address, after(seconds)) == allowed, qPrintable(QString::number(seconds)));
    QVERIFY(rate.allow(QStringLiteral("127.0.1.41"), after(300))); // other addresses go on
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
