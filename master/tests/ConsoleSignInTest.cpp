// Sign-in and sign-out of pupil PCs through the real command server: a PC that signs in again
// gets its stored restrictions at once, without its one-shot programs, and the console shows it
// online; a PC that signs out goes offline in the tree.
#include "master/core/console/ConsoleCommands.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/console/TInternetPropsLogic.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/support/BlackHole.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/PupilProfiles.h"
#include "master/tests/support/RawClient.h"
#include "master/tests/support/TestPorts.h"
#include "master/tests/support/Seed.h"


#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <tuple>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::FakePupil;
using varnel::master::test::MasterFixture;
using varnel::master::test::Pc;
using varnel::master::test::flagsWith;
using varnel::master::test::profilesAt;
using varnel::master::test::RawClient;

namespace {

// A base port per process (49500 to 49990).
const int BasePort = 49500 + int(test::portOfThisProcess(0) % 50) * 10;
const quint16 RestrictionPort = quint16(BasePort + 5);
const QString Session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QString Profile7a = QStringLiteral("{11111111-0000-0000-0000-000000000001}");
const QString Profile8b = QStringLiteral("{11111111-0000-0000-0000-000000000002}");

const Pc PcA{QStringLiteral("{A0000000-0000-0000-0000-000000000001}"), QStringLiteral("PC01"), QStringLiteral("127.0.0.120")};
const Pc PcB{QStringLiteral("{A0000000-0000-0000-0000-000000000002}"), QStringLiteral("PC02"), QStringLiteral("127.0.0.121")};
const Pc PcOther{QStringLiteral("{A0000000-0000-0000-0000-000000000003}"), QStringLiteral("PC03"), QStringLiteral("127.0.0.122")};

std::string loginLine(const Pc& pc, const QString& user)
{
    return QStringLiteral("LOGIN,\"%1\",%2,\"Raum 1\",\"%3\"").arg(pc.sign, pc.ident, user).toStdString();
}

} // namespace

class ConsoleSignInTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signInReappliesTheStoredRestrictions();
    void signInDuringAnApplyKeepsEveryProfileApart();
    void aSignInBringsTheBrowserOnlyWhereItWasStarted();
    void aPcWhoseSynsAreDroppedHoldsUpNoOther();

private:
    void addPc(const Pc& pc, const QString& profile);
    RawClient& connectFrom(const Pc& pc);
    int nodeOf(const Pc& pc) const { return console->findNode(pc.ident); }

    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<MasterCommandServer> server;
    std::unique_ptr<TActiveConnectLogic> console;
    std::vector<std::unique_ptr<RawClient>> clients;
};

void ConsoleSignInTest::init()
{
    fixture = std::make_unique<MasterFixture>(nullptr);
    TMainObject& main = fixture->main;
    main.SignedInUser.USR_IDENT = Session;
    main.BasePort = BasePort;
    for (const auto& [ident, name] : {std::pair{Profile7a, "Klasse 7a"}, std::pair{Profile8b, "Klasse 8b"}})
        test::seed::profile(fixture->db(), ident, QString::fromLatin1(name), Session);
    addPc(PcA, Profile7a);
    addPc(PcB, Profile7a);
    addPc(PcOther, Profile8b);

    server = std::make_unique<MasterCommandServer>(main);
    server->listen(quint16(BasePort), QHostAddress(QStringLiteral("127.0.0.1")));
    console = std::make_unique<TActiveConnectLogic>(main);
    console->LoadProfiles();
    console->ChooseProfile(0); // "Klasse 7a"
    QCOMPARE(console->nodes().size(), std::size_t(2));
}

void ConsoleSignInTest::cleanup()
{
    clients.clear();
    console.reset();
    server.reset();
    fixture.reset();
}

void ConsoleSignInTest::addPc(const Pc& pc, const QString& profile)
{
    db::Database& db = fixture->db();
    test::seed::client(db, pc.ident, pc.sign);
    test::seed::member(db, profile, pc.ident);
}

RawClient& ConsoleSignInTest::connectFrom(const Pc& pc)
{
    clients.push_back(std::make_unique<RawClient>(pc.address, quint16(BasePort)));
    return *clients.back();
}

void ConsoleSignInTest::signInReappliesTheStoredRestrictions()
{
    FakePupil a(PcA.address, RestrictionPort), other(PcOther.address, RestrictionPort);
    QVERIFY(a.isListening() && other.isListening());
    // What the teacher applied earlier: it started a program once and locks the Internet.
    db::SessionRestrictions(fixture->db())
        .Replace(db::SessionRestrictionRow::fromConsole(Session,
                     RestrictionFlags(flagsWith({Restriction::StartProgram, Restriction::Internet}).toStdString()),
                     Profile7a, PcA.ident, QString()),
            {});
    console->LoadClientTree(Profile7a);
    console->UncheckAll();
    console->setChecked(Restriction::Keyboard, true); // the teacher's pending tick
    const TActiveConnectLogic::Checks pending = console->checks();

    RawClient& pupil = connectFrom(PcA);
    QVERIFY(pupil.connected());
    pupil.sendLine(loginLine(PcA, QStringLiteral("Max Muster")));
    QCOMPARE(pupil.readReplyRows().value(0), QStringLiteral("LOGIN OK"));

    QTRY_COMPARE(profilesAt(a).size(), std::size_t(1));
    const TreeList profile = profilesAt(a)[0];
    QCOMPARE(profile.text(0), std::string("Restrict"));
    QCOMPARE(QString::fromStdString(profile.text(2)), PcA.ident);
    QCOMPARE(QString::fromStdString(profile.text(3)), flagsWith({Restriction::Internet}));
    QCOMPARE(profile.rows.size(), std::size_t(8)); // no "START," row
    QCOMPARE(console->checks(), pending);

    const ClientNode& node = console->nodes()[nodeOf(PcA)];
    QVERIFY(node.online);
    QCOMPARE(node.TCPConnectID, PcA.address);
    QCOMPARE(node.PCUserSign, QStringLiteral("Max Muster"));
    QVERIFY(!console->nodes()[nodeOf(PcB)].online);

    // A PC of a profile the console does not show signs in: it too meets its stored rows, and
    // with none stored every restriction it kept is lifted.
    RawClient& stranger = connectFrom(PcOther);
    stranger.sendLine(loginLine(PcOther, QStringLiteral("Erika")));
    QCOMPARE(stranger.readReplyRows().size(), 3);
    QTRY_COMPARE(profilesAt(other).size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(profilesAt(other)[0].text(3)), flagsWith({}));
    QCOMPARE(QString::fromStdString(profilesAt(other)[0].text(2)), PcOther.ident);

    // Closing the connection signs the PC out.
    pupil.close();
    QTRY_VERIFY(!console->nodes()[nodeOf(PcA)].online);
    QCOMPARE(console->nodes()[nodeOf(PcA)].PCUserSign, QString());
}

void ConsoleSignInTest::signInDuringAnApplyKeepsEveryProfileApart()
{
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    RawClient& first = connectFrom(PcA);
    first.sendLine(loginLine(PcA, QStringLiteral("anna")));
    QVERIFY(!first.readReplyRows().isEmpty());
    QTRY_COMPARE(profilesAt(a).size(), std::size_t(1)); // its re-apply at sign-in

    // PC02's LOGIN is on its way while the teacher applies to all.
    RawClient& second = connectFrom(PcB);
    second.sendLine(loginLine(PcB, QStringLiteral("bert")));
    console->UncheckAll();
    console->setChecked(Restriction::Screen, true);
    console->setChecked(Restriction::Shutdown, true);
    console->ActivateAll();
    QVERIFY(!second.readReplyRows().isEmpty());

    const QString applied = flagsWith({Restriction::Screen, Restriction::Shutdown});
    const QString kept = flagsWith({Restriction::Screen});
    QTRY_COMPARE(profilesAt(a).size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(profilesAt(a)[1].text(3)), applied);
    // PC02 was offline when the command ran; it gets what was stored for it, without the shutdown.
    QTRY_COMPARE(profilesAt(b).size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(profilesAt(b)[0].text(3)), kept);
    for (const auto& [pupil, pc] : {std::pair{&a, &PcA}, std::pair{&b, &PcB}})
        for (const TreeList& profile : profilesAt(*pupil))
            QCOMPARE(QString::fromStdString(profile.text(2)), pc->ident);
}

void ConsoleSignInTest::aSignInBringsTheBrowserOnlyWhereItWasStarted()
{
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort), other(PcOther.address, RestrictionPort);
    ConsoleCommands commands(fixture->main, *console);
    // The teacher opens a page for the marked PC only ("Nur für markierte Clients").
    QVERIFY(console->nodes()[nodeOf(PcA)].marked && !console->nodes()[nodeOf(PcB)].marked);
    const QString page = QStringLiteral("https://schule.example/test");
    QVERIFY(TInternetPropsLogic(fixture->main).Activate(page, {}, true));
    commands.StartBrowser();

    // Then every PC restarts and signs in: PC02 was not marked, PC03 is not in the teacher's tree.
    for (const auto& [pc, pupil, browser] :
        {std::tuple{&PcA, &a, true}, std::tuple{&PcB, &b, false}, std::tuple{&PcOther, &other, false}}) {
        RawClient& client = connectFrom(*pc);
        client.sendLine(loginLine(*pc, QStringLiteral("schueler")));
        QCOMPARE(client.readReplyRows().size(), 3);
        QTRY_COMPARE(profilesAt(*pupil).size(), std::size_t(1));
        const TreeList profile = profilesAt(*pupil)[0];
        QCOMPARE(QString::fromStdString(profile.text(2)), pc->ident);
        QCOMPARE(QString::fromStdString(profile.rows.at(0).value(2)),
            browser ? fixture->main.BrowserFlags : QStringLiteral("00000000"));
        QCOMPARE(QString::fromStdString(profile.rows.at(0).value(3)), browser ? page : QString());
    }
}

void ConsoleSignInTest::aPcWhoseSynsAreDroppedHoldsUpNoOther()
{
    // The script console-dropped-syn.sh runs this in a network namespace whose packet filter drops
    // the SYNs to VARNEL_TEST_DROPPED_PC; run alone, a listener with a full queue drops them.
    const QString dropped = qEnvironmentVariable("VARNEL_TEST_DROPPED_PC", QStringLiteral("127.0.0.123"));
    std::optional<test::BlackHole> hole;
    if (!qEnvironmentVariableIsSet("VARNEL_TEST_DROPPED_PC")) {
        hole.emplace(dropped.toStdString(), RestrictionPort);
        QVERIFY(hole->isReady());
    }
    const Pc silent{QStringLiteral("{A0000000-0000-0000-0000-000000000000}"), QStringLiteral("PC00"), dropped};
    addPc(silent, Profile7a);
    for (const Pc* pc : {&silent, &PcA, &PcB})
        test::seed::signedIn(fixture->db(), {.clientIdent = pc->ident, .address = pc->address});
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    console->LoadClientTree(Profile7a);
    console->RefreshOnlineState({});
    QCOMPARE(console->nodes().front().TCPConnectID, dropped); // PC00 comes first
    console->UncheckAll();
    console->setChecked(Restriction::Desktop, true);

    QSignalSpy drained(&fixture->main.IPClient, &net::CommandQueue::drained);
    QElapsedTimer clock;
    clock.start();
    console->ActivateAll();
    // PC01 and PC02 have their profiles while PC00, first in the list, still waits for its
    // connect time-out: its request is the only one left, and its time-out ends the command.
    QTRY_VERIFY_WITH_TIMEOUT(a.closedConnections() == 1 && b.closedConnections() == 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->main.IPClient.pending(), 1, 30000);
    QCOMPARE(profilesAt(a).size(), std::size_t(1));
    QCOMPARE(profilesAt(b).size(), std::size_t(1));
    QTRY_VERIFY_WITH_TIMEOUT(!drained.isEmpty(), 30000);
    const qint64 total = clock.elapsed();
    QVERIFY2(total >= 900, qPrintable(QStringLiteral("the command took %1 ms").arg(total)));
    QCOMPARE(QString::fromStdString(profilesAt(a)[0].text(3)), flagsWith({Restriction::Desktop}));
}

QTEST_GUILESS_MAIN(ConsoleSignInTest)
#include "ConsoleSignInTest.moc"
