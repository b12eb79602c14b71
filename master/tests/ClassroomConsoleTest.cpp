// The classroom console's logic without windows, on SQLite and on PostgreSQL: fake pupil PCs on
// 127.0.0.100 and up receive the profiles through the real outgoing command queue; the session
// tables show what was stored.
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/server/SignInRestore.h"
#include "master/tests/support/BlackHole.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/PupilProfiles.h"
#include "master/tests/support/RefusedInserts.h"
#include "master/tests/support/TestPorts.h"
#include "master/tests/support/Seed.h"

#include "common/RestrictionProfile.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::FakePupil;
using varnel::master::test::MasterFixture;
using varnel::master::test::Pc;
using varnel::master::test::flagsWith;
using varnel::master::test::profilesAt;

namespace {

// A base port per process (49000 to 49490), so runs in several checkouts at once do not meet.
const int BasePort = 49000 + int(test::portOfThisProcess(0) % 50) * 10;
const quint16 RestrictionPort = quint16(BasePort + 5);
const QString Session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QString OtherTeacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
const QString Profile7a = QStringLiteral("{11111111-0000-0000-0000-000000000001}");
const QString ProfilePublic = QStringLiteral("{11111111-0000-0000-0000-000000000002}");
const QString ProfilePrivate = QStringLiteral("{11111111-0000-0000-0000-000000000003}");
const QString Gone = QStringLiteral("{11111111-0000-0000-0000-0000000000FF}");

// The PCs of "Klasse 7a", in PC-name order, and one PC without a profile.
const Pc PcA{QStringLiteral("{A0000000-0000-0000-0000-000000000001}"), QStringLiteral("PC01"), QStringLiteral("127.0.0.100")};
const Pc PcB{QStringLiteral("{A0000000-0000-0000-0000-000000000002}"), QStringLiteral("PC02"), QStringLiteral("127.0.0.101")};
const Pc PcC{QStringLiteral("{A0000000-0000-0000-0000-000000000003}"), QStringLiteral("PC03"), QStringLiteral("127.0.0.102")};
const Pc PcD{QStringLiteral("{A0000000-0000-0000-0000-000000000004}"), QStringLiteral("PC04"), QStringLiteral("127.0.0.103")};
const Pc Loner{QStringLiteral("{A0000000-0000-0000-0000-000000000009}"), QStringLiteral("PC99"), QStringLiteral("127.0.0.109")};

const QString ProgramWriter = QStringLiteral("{B0000000-0000-0000-0000-000000000001}");
const QString ProgramCalc = QStringLiteral("{B0000000-0000-0000-0000-000000000002}");
const QString WriterLink = QStringLiteral("/usr/share/applications/libreoffice-writer.desktop");
const QString CalcLink = QStringLiteral("/usr/share/applications/libreoffice-calc.desktop");

QStringList rowTexts(const TreeList& tree)
{
    QStringList rows;
    for (const TreeNode& row : tree.rows)
        rows << QString::fromStdString(row.value(0));
    return rows;
}

} // namespace

class ClassroomConsoleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listsTheTeachersProfilesAndTheirClients();
    void pseudoProfileListsTheClientsWithoutProfile();
    void activateMarkedSendsEachPcItsOwnProfile();
    void activateWithoutStartMenuSendsEightRows();
    void liftForAllClearsEverything();
    void applyingTwiceLeavesOneSetOfRows();
    void unreachablePcsDoNotHoldUpTheOthers();
    void failedStoreKeepsTheOldRowsAndTellsOnce();
    void reapplySendsStoredFlagsWithoutOneShots();
    void sectionPopupReadsRowsOfTheExpandedList_data();
    void sectionPopupReadsRowsOfTheExpandedList();
    void shortStoredFlagsShowAnEmptyList();
    void runningApplicationsAreThoseOfTheFocusedClient();
    void signOutOfAnAddressTurnsItsNodesOffline();
    void speedBarRowsNeverStoreShutdown();
    void deletingTheChosenProfileAsksFirst();

private:
    void addProfile(const QString& ident, const QString& name, const QString& owner, bool isPublic);
    void addPc(const Pc& pc, const QString& profile, bool online);
    void storeRow(const Pc& pc, const QString& flags, const QString& profile);
    bool waitSent(int timeoutMs = 30000);
    QString storedFlags(const Pc& pc);
    int rowsOf(const QString& table, const Pc& pc);
    void refuseInsertsFor(const Pc& pc);

    QString engine;
    test::BothEngines engines;
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<TActiveConnectLogic> console;
};

void ClassroomConsoleTest::initTestCase_data()
{
    test::BothEngines::addRows();
}

void ClassroomConsoleTest::initTestCase()
{
    QVERIFY2(engines.start(), "no test PostgreSQL: run the tests through scripts/test");
}

void ClassroomConsoleTest::cleanupTestCase()
{
    engines.stop();
}

void ClassroomConsoleTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    this->engine = engine;
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    TMainObject& main = fixture->main;
    main.SignedInUser.USR_IDENT = Session;
    main.BasePort = BasePort;
    main.Disabletext = QStringLiteral("Bitte nach vorne schauen");
    main.ResetOnClose = true;
    main.RestoreOnStart = false;
    main.DelByStudent = true;

    addProfile(Profile7a, QStringLiteral("Klasse 7a"), Session, false);
    addProfile(ProfilePublic, QStringLiteral("Alle Räume"), OtherTeacher, true);
    addProfile(ProfilePrivate, QStringLiteral("Fremd"), OtherTeacher, false);
    // Added out of name order: the tree sorts them.
    addPc(PcC, Profile7a, true);
    addPc(PcA, Profile7a, true);
    addPc(PcD, Profile7a, true);
    addPc(PcB, Profile7a, false);
    addPc(Loner, QString(), true);
    for (const auto& [ident, link] : {std::pair{ProgramWriter, WriterLink}, std::pair{ProgramCalc, CalcLink}})
        test::seed::program(fixture->db(), ident, Profile7a, link);

    console = std::make_unique<TActiveConnectLogic>(main);
}

void ClassroomConsoleTest::cleanup()
{
    console.reset();
    fixture.reset();
}

void ClassroomConsoleTest::addProfile(const QString& ident, const QString& name, const QString& owner, bool isPublic)
{
    test::seed::profile(fixture->db(), ident, name, owner, isPublic);
}

void ClassroomConsoleTest::addPc(const Pc& pc, const QString& profile, bool online)
{
    db::Database& db = fixture->db();
    test::seed::client(db, pc.ident, pc.sign);
    if (!profile.isEmpty())
        test::seed::member(db, profile, pc.ident);
    if (online)
        test::seed::signedIn(db, {.clientIdent = pc.ident, .address = pc.address, .userName = "schueler-" + pc.sign});
}

void ClassroomConsoleTest::storeRow(const Pc& pc, const QString& flags, const QString& profile)
{
    db::SessionRestrictions(fixture->db())
        .Replace(db::SessionRestrictionRow::fromConsole(
                     Session, RestrictionFlags(flags.toStdString()), profile, pc.ident, QString()),
            {});
}

bool ClassroomConsoleTest::waitSent(int timeoutMs)
{
    net::CommandQueue& queue = fixture->main.IPClient;
    if (queue.pending() == 0)
        return true;
    QSignalSpy drained(&queue, &net::CommandQueue::drained);
    return drained.wait(timeoutMs);
}

QString ClassroomConsoleTest::storedFlags(const Pc& pc)
{
    return fixture->db()
        .scalar(QStringLiteral("SELECT SHP_RESTRICTIONS FROM DADUVIVUVARU WHERE SHP_USERID = ?"), {pc.ident})
        .toString();
}

int ClassroomConsoleTest::rowsOf(const QString& table, const Pc& pc)
{
    return fixture->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SHP_USERID = ?").arg(table), {pc.ident});
}

void ClassroomConsoleTest::refuseInsertsFor(const Pc& pc)
{
    test::refuseInserts(fixture->db(), QStringLiteral("DADUVIVUVARU"), QStringLiteral("SHP_USERID"), pc.ident);
}

void ClassroomConsoleTest::listsTheTeachersProfilesAndTheirClients()
{
    fixture->db().execute(QStringLiteral("UPDATE ROULES SET ROL_IS_ALTF4 = ? WHERE ROL_IDENT = ?"), {true, Profile7a});
    storeRow(PcA, flagsWith({Restriction::AltF4}), Profile7a);
    storeRow(PcC, flagsWith({Restriction::Internet}), Gone);
    storeRow(PcD, flagsWith({Restriction::Internet}), Profile7a);
    console->LoadProfiles();

    QStringList names;
    for (const ProfileEntry& entry : console->profiles())
        names << entry.name;
    QCOMPARE(names, (QStringList{"Alle Räume", "Klasse 7a", "Ohne Gruppenzuordnung"}));

    console->ChooseProfile(1);
    QCOMPARE(console->shownProfile(), Profile7a);
    QVERIFY(console->topPanelVisible());
    const auto& nodes = console->nodes();
    QCOMPARE(nodes.size(), std::size_t(4));
    const Pc* order[] = {&PcA, &PcB, &PcC, &PcD};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        QCOMPARE(nodes[i].UserSign, order[i]->sign);
        QCOMPARE(nodes[i].GroupSign, QStringLiteral("Klasse 7a"));
        QCOMPARE(nodes[i].IndexGroup, Profile7a);
        QCOMPARE(nodes[i].ClientRoom, QStringLiteral("Raum 1"));
    }
    // Online state and user from CONNECTED; PC02 is not signed in.
    QVERIFY(nodes[0].online);
    QCOMPARE(nodes[0].TCPConnectID, PcA.address);
    QCOMPARE(nodes[0].PCUserSign, QStringLiteral("schueler-PC01"));
    QVERIFY(!nodes[1].online);
    QCOMPARE(nodes[1].PCUserSign, QString());
    // Stored restrictions, told by what the PC has: the profile's name for its switches,
    // "individuell" for what the profile does not explain (whichever profile stored it), nothing
    // without a row.
    QCOMPARE(nodes[0].RouleSign, QStringLiteral("Klasse 7a"));
    QCOMPARE(nodes[0].IndexActiveRoule, flagsWith({Restriction::AltF4}));
    QCOMPARE(nodes[2].RouleSign, QStringLiteral("individuell"));
    QCOMPARE(nodes[3].RouleSign, QStringLiteral("individuell"));
    QCOMPARE(nodes[1].RouleSign, QString());
    // The first node is marked and its flags are in the check list.
    QVERIFY(nodes[0].marked);
    QVERIFY(console->isChecked(Restriction::AltF4));
    QVERIFY(!console->isChecked(Restriction::AltEsc));
    QCOMPARE(console->programs().size(), 2);
    QCOMPARE(console->programs()[0].displayName.startsWith(QStringLiteral("libreoffice-")), true);
}

void ClassroomConsoleTest::pseudoProfileListsTheClientsWithoutProfile()
{
    console->LoadProfiles();
    console->ChooseProfile(int(console->profiles().size()) - 1);
    QCOMPARE(console->shownProfile(), TActiveConnectLogic::NoProfileIdent);
    QVERIFY(!console->topPanelVisible());
    QCOMPARE(console->nodes().size(), std::size_t(1));
    const ClientNode& node = console->nodes()[0];
    QCOMPARE(node.IndexUser, Loner.ident);
    QCOMPARE(node.GroupSign, QStringLiteral("Ohne Gruppenzuordnung"));
    QCOMPARE(node.IndexGroup, QStringLiteral("0"));
    QVERIFY(node.online);
}

void ClassroomConsoleTest::activateMarkedSendsEachPcItsOwnProfile()
{
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort), c(PcC.address, RestrictionPort);
    QVERIFY(a.isListening() && b.isListening() && c.isListening());
    // PC02 was signed in and has signed out again: it keeps its last address and still gets its profile.
    test::seed::signedIn(fixture->db(), {.clientIdent = PcB.ident, .address = PcB.address});
    console->LoadProfiles();
    console->ChooseProfile(1);
    console->MarkAddressOffline(PcB.address);
    fixture->main.BrowserFlags = QStringLiteral("110000001");
    fixture->main.BrowserAddress = QStringLiteral("http://schule.example/");
    console->captionParts().browser = CaptionParts::BrowserText;

    console->UncheckAll();
    for (Restriction r : {Restriction::AltF4, Restriction::ReplaceStartMenu, Restriction::StartProgram,
             Restriction::Shutdown, Restriction::Keyboard})
        console->setChecked(r, true);
    console->selectProgram(1);
    console->setMarked(0, true);
    console->setMarked(1, true);
    console->ActivateMarked();
    QVERIFY(waitSent());

    const QString sentFlags = flagsWith({Restriction::AltF4, Restriction::ReplaceStartMenu, Restriction::StartProgram,
        Restriction::Shutdown, Restriction::Keyboard});
    const QString keptFlags = flagsWith(
        {Restriction::AltF4, Restriction::ReplaceStartMenu, Restriction::StartProgram, Restriction::Keyboard});
    const QString links[] = {console->programs()[0].link, console->programs()[1].link};
    for (const auto& [pupil, pc] : {std::pair{&a, &PcA}, std::pair{&b, &PcB}}) {
        QTRY_COMPARE(profilesAt(*pupil).size(), std::size_t(1));
        const std::vector<TreeList> profiles = profilesAt(*pupil);
        const TreeList& profile = profiles[0];
        QCOMPARE(profile.rows[0].values, (std::vector<std::string>{"Restrict", "Bitte nach vorne schauen",
                                              "110000001", "http://schule.example/"}));
        QCOMPARE(rowTexts(profile), (QStringList{"Restrict", "Client", pc->ident, sentFlags, "1", "0", "1", "1",
                                        links[0], links[1], "START," + links[1]}));
        // Stored: one row with shutdown cleared, the program list for the start menu.
        QCOMPARE(storedFlags(*pc), keptFlags);
        QCOMPARE(rowsOf(QStringLiteral("SHARPAPP"), *pc), 2);
        QSqlQuery q = fixture->db().query(
            QStringLiteral("SELECT SHP_SESSIONID, SHP_INDEX_ROLE, SHP_FLAG_02, SHP_FLAG_14, SHP_FLAG_15, SHP_FLAG_01, "
                           "SHP_PROGRAMMID, SHP_FLAG_16, SHP_FLAG_17 FROM DADUVIVUVARU WHERE SHP_USERID = ?"),
            {pc->ident});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), Session);
        QCOMPARE(q.value(1).toString(), Profile7a);
        QVERIFY(q.value(2).toBool() && q.value(3).toBool() && q.value(4).toBool());
        QVERIFY(!q.value(5).toBool());
        QCOMPARE(q.value(6).toString(), links[1]);
        QVERIFY(!q.value(7).toBool());
        QVERIFY(q.value(8).toBool());
    }
    // Unmarked PCs get nothing and keep no rows.
    QCOMPARE(c.connections().size(), std::size_t(0));
    QCOMPARE(rowsOf(QStringLiteral("DADUVIVUVARU"), PcC), 0);
    // The nodes show what was kept; shutting down was a one-shot.
    QCOMPARE(console->nodes()[0].IndexActiveRoule, keptFlags);
    QCOMPARE(console->nodes()[0].RouleSign, QStringLiteral("individuell + Browser"));
    QVERIFY(!console->isChecked(Restriction::Shutdown));
    QVERIFY(console->isChecked(Restriction::AltF4));
}

void ClassroomConsoleTest::activateWithoutStartMenuSendsEightRows()
{
    FakePupil a(PcA.address, RestrictionPort);
    console->LoadProfiles();
    console->ChooseProfile(1);
    console->UncheckAll();
    console->setChecked(Restriction::StartProgram, true); // with no program selected: no "START," row
    console->ActivateMarked();
    QVERIFY(waitSent());
    QTRY_COMPARE(profilesAt(a).size(), std::size_t(1));
    const std::vector<TreeList> profiles = profilesAt(a);
    QCOMPARE(profiles[0].rows.size(), std::size_t(8));
    QCOMPARE(profiles[0].rows[0].values,
        (std::vector<std::string>{"Restrict", "Bitte nach vorne schauen", "00000000", ""}));
    QCOMPARE(rowsOf(QStringLiteral("SHARPAPP"), PcA), 0);
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT SHP_PROGRAMMID FROM DADUVIVUVARU WHERE SHP_USERID = ?"),
                          {PcA.ident}).toString(), QString());
}

void ClassroomConsoleTest::liftForAllClearsEverything()
{
    FakePupil a(PcA.address, RestrictionPort), c(PcC.address, RestrictionPort);
    console->LoadProfiles();
    console->ChooseProfile(1);
    ShownRestrictions::Buttons buttons{};
    buttons[1] = {QStringLiteral("Internet sperren"), {}, false, RestrictionFlags(flagsWith({Restriction::Internet}).toStdString())};
    console->setQuickButtonSettings(buttons);
    console->setChecked(Restriction::Internet, true);
    console->setChecked(Restriction::Desktop, true);
    console->ActivateAll();
    QCOMPARE(console->nodes()[2].RouleSign, QStringLiteral("Internet sperren + individuell"));
    QCOMPARE(console->quickButtons(), (std::array<bool, 4>{false, true, false, false}));
    console->LiftAll();
    QVERIFY(waitSent());

    const QString none(22, QLatin1Char('0'));
    for (const auto& [pupil, pc] : {std::pair{&a, &PcA}, std::pair{&c, &PcC}}) {
        QTRY_COMPARE(profilesAt(*pupil).size(), std::size_t(2));
        const std::vector<TreeList> profiles = profilesAt(*pupil);
        QCOMPARE(rowTexts(profiles[1]).value(3), none);
        QCOMPARE(storedFlags(*pc), none);
    }
    // Offline PC02 has its rows too, nothing was sent to it.
    QCOMPARE(storedFlags(PcB), none);
    for (const ClientNode& node : console->nodes())
        QCOMPARE(node.RouleSign, QString());
    QCOMPARE(console->quickButtons(), (std::array<bool, 4>{}));
}

void ClassroomConsoleTest::applyingTwiceLeavesOneSetOfRows()
{
    console->LoadProfiles();
    console->ChooseProfile(1);
    console->setChecked(Restriction::ReplaceStartMenu, true);
    console->ActivateMarked();
    console->ActivateMarked();
    QCOMPARE(rowsOf(QStringLiteral("DADUVIVUVARU"), PcA), 1);
    QCOMPARE(rowsOf(QStringLiteral("SHARPAPP"), PcA), 2);
    QVERIFY(waitSent());
}

void ClassroomConsoleTest::unreachablePcsDoNotHoldUpTheOthers()
{
    // PC01 and PC02 listen; PC03 has no listener (refused); PC04 swallows its SYNs (time-out).
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    test::BlackHole d(PcD.address.toStdString(), RestrictionPort);
    QVERIFY(d.isReady());
    test::seed::signedIn(fixture->db(), {.clientIdent = PcB.ident, .address = PcB.address});
    console->LoadProfiles();
    console->ChooseProfile(1);
    console->setChecked(Restriction::Desktop, true);

    QElapsedTimer clock;
    clock.start();
    console->ActivateAll();
    // PC01 and PC02 have their profiles while PC04 still waits for its connect time-out: its
    // request is the only one left, and its time-out ends the command.
    QTRY_VERIFY_WITH_TIMEOUT(a.closedConnections() == 1 && b.closedConnections() == 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->main.IPClient.pending(), 1, 30000);
    QVERIFY(!profilesAt(a).empty() && !profilesAt(b).empty());
    QVERIFY(waitSent());
    const qint64 total = clock.elapsed();
    QVERIFY2(total >= 900, qPrintable(QStringLiteral("command took %1 ms").arg(total)));
    // Every PC has its rows, reachable or not.
    for (const Pc* pc : {&PcA, &PcB, &PcC, &PcD})
        QCOMPARE(storedFlags(*pc), flagsWith({Restriction::Desktop}));
}

void ClassroomConsoleTest::failedStoreKeepsTheOldRowsAndTellsOnce()
{
    FakePupil a(PcA.address, RestrictionPort), c(PcC.address, RestrictionPort);
    storeRow(PcA, flagsWith({Restriction::AltTab}), Profile7a);
    refuseInsertsFor(PcA);
    console->LoadProfiles();
    console->ChooseProfile(1);
    console->UncheckAll();
    console->setChecked(Restriction::Screen, true);
    console->ActivateAll();
    QVERIFY(waitSent());

    // PC01's old row stays; the others have the new one; one message names PC01.
    QCOMPARE(rowsOf(QStringLiteral("DADUVIVUVARU"), PcA), 1);
    QCOMPARE(storedFlags(PcA), flagsWith({Restriction::AltTab}));
    QCOMPARE(storedFlags(PcC), flagsWith({Restriction::Screen}));
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("PC01")));
    QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("Zeile abgelehnt")));
    QVERIFY(!fixture->prompt.errors[0].contains(QStringLiteral("PC03")));
    // The PC still got what the teacher ticked.
    QTRY_COMPARE(profilesAt(a).size(), std::size_t(1));
    QCOMPARE(rowTexts(profilesAt(a).at(0)).value(3), flagsWith({Restriction::Screen}));
}

void ClassroomConsoleTest::reapplySendsStoredFlagsWithoutOneShots()
{
    FakePupil a(PcA.address, RestrictionPort), loner(Loner.address, RestrictionPort);
    const QString stored = flagsWith({Restriction::ReplaceStartMenu, Restriction::StartProgram, Restriction::Internet});
    storeRow(PcA, stored, Profile7a);
    for (const auto& [ident, sign] : {std::pair{ProgramCalc, "Calc"}, std::pair{ProgramWriter, "Writer"}})
        test::seed::startMenuEntry(fixture->db(), Session, PcA.ident, ident, QString::fromLatin1(sign));
    // A row that an older writer stored with shutdown on is never sent with it.
    fixture->db().execute(QStringLiteral("UPDATE DADUVIVUVARU SET SHP_RESTRICTIONS = ? WHERE SHP_USERID = ?"),
        {flagsWith({Restriction::ReplaceStartMenu, Restriction::StartProgram, Restriction::Internet,
             Restriction::Shutdown}),
            PcA.ident});
    console->LoadProfiles();
    console->ChooseProfile(1);
    // The teacher's pending ticks.
    console->UncheckAll();
    console->setChecked(Restriction::Keyboard, true);
    const TActiveConnectLogic::Checks pending = console->checks();

    // The sign-ins are answered from the stored rows, whatever the console shows.
    SignInRestore restore(fixture->main);
    restore.Reapply(PcA.ident, PcA.address);
    restore.Reapply(Loner.ident, Loner.address); // not in the tree, nothing stored: everything lifted
    QVERIFY(waitSent());

    QTRY_COMPARE(profilesAt(a).size(), std::size_t(1));
    const std::vector<TreeList> profiles = profilesAt(a);
    QCOMPARE(rowTexts(profiles[0]),
        (QStringList{"Restrict", "Client", PcA.ident, flagsWith({Restriction::ReplaceStartMenu, Restriction::Internet}),
            "1", "0", "1", "1", CalcLink, WriterLink}));
    QTRY_COMPARE(profilesAt(loner).size(), std::size_t(1));
    QCOMPARE(rowTexts(profilesAt(loner)[0]),
        (QStringList{"Restrict", "Client", Loner.ident, flagsWith({}), "1", "0", "1", "1"}));
    QCOMPARE(console->checks(), pending);
    QCOMPARE(storedFlags(PcA).size(), 22);
}

void ClassroomConsoleTest::sectionPopupReadsRowsOfTheExpandedList_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("checkedIndexes");
    QTest::newRow("header of section 0") << 0 << QList<int>{0, 1, 2, 3};
    QTest::newRow("last item of section 0") << 4 << QList<int>{0, 1, 2, 3};
    QTest::newRow("header of Taskbar") << 5 << QList<int>{4, 5, 6, 7, 8};
    QTest::newRow("item of section 2") << 13 << QList<int>{9, 10, 11, 12, 13, 14};
    QTest::newRow("last row") << 25 << QList<int>{15, 16, 17, 18, 19, 20, 21};
    QTest::newRow("below the list") << 26 << QList<int>{};
    QTest::newRow("no row") << -1 << QList<int>{};
}

void ClassroomConsoleTest::sectionPopupReadsRowsOfTheExpandedList()
{
    QFETCH(int, row);
    QFETCH(QList<int>, checkedIndexes);
    console->SetSectionAtRow(row, true);
    QList<int> checked;
    for (int i = 0; i < int(SectionListItemCount); ++i)
        if (console->checks()[i])
            checked << i;
    QCOMPARE(checked, checkedIndexes);
    console->SetSectionAtRow(row, false);
    QCOMPARE(console->checks(), TActiveConnectLogic::Checks{});
}

void ClassroomConsoleTest::shortStoredFlagsShowAnEmptyList()
{
    storeRow(PcA, QStringLiteral("111"), Profile7a);
    storeRow(PcB, flagsWith({Restriction::Taskbar}), Profile7a);
    console->LoadProfiles();
    console->ChooseProfile(1);
    QCOMPARE(console->checks(), TActiveConnectLogic::Checks{});
    console->ShowNodeFlags(1);
    QVERIFY(console->isChecked(Restriction::Taskbar));
    QCOMPARE(console->focusedNode(), 1);
}

void ClassroomConsoleTest::runningApplicationsAreThoseOfTheFocusedClient()
{
    QSignalSpy asked(&fixture->main, &TMainObject::runningAppsRequested);
    console->ShowRunningApps(); // no tree yet, so no client has the focus
    QCOMPARE(asked.size(), 0);
    console->LoadProfiles();
    console->ChooseProfile(1);
    console->ShowNodeFlags(2);
    console->ShowRunningApps();
    QCOMPARE(asked.size(), 1);
    const ClientNode& node = console->nodes()[2];
    QCOMPARE(asked[0].at(0).toString(), node.TCPConnectID);
    QCOMPARE(asked[0].at(1).toString(), node.ClientRoom);
    QCOMPARE(asked[0].at(2).toString(), QStringLiteral("Klasse 7a / PC03"));
}

void ClassroomConsoleTest::signOutOfAnAddressTurnsItsNodesOffline()
{
    console->LoadProfiles();
    console->ChooseProfile(1);
    QSignalSpy changed(console.get(), &TActiveConnectLogic::onlineStateChanged);
    console->MarkAddressOffline(PcC.address);
    QCOMPARE(changed.size(), 1);
    const ClientNode& node = console->nodes()[2];
    QVERIFY(!node.online);
    QCOMPARE(node.PCUserSign, QString());
    QCOMPARE(node.TCPConnectID, PcC.address); // kept for the next command
    QVERIFY(console->nodes()[0].online);
}

void ClassroomConsoleTest::speedBarRowsNeverStoreShutdown()
{
    RestrictionFlags flags = RestrictionFlags::allOff(SpeedBarFlagsLength);
    for (Restriction r : {Restriction::AltTab, Restriction::AltF4, Restriction::Shutdown, Restriction::Keyboard})
        flags.set(r, true);
    db::SessionRestrictions(fixture->db())
        .Replace(db::SessionRestrictionRow::fromSpeedBar(Session, flags, Profile7a, PcA.ident), {});
    QCOMPARE(storedFlags(PcA), QStringLiteral("1010000000000000010000000"));
    QSqlQuery q = fixture->db().query(QStringLiteral("SELECT SHP_FLAG_00, SHP_FLAG_02, SHP_FLAG_15, SHP_FLAG_16, "
                                                     "SHP_FLAG_17, SHP_PROGRAMMID FROM DADUVIVUVARU"));
    QVERIFY(q.next());
    // Column 4 is position 2 (Alt+F4), column 6 position 1, column 19 position 17 (keyboard).
    QVERIFY(q.value(0).toBool());
    QVERIFY(!q.value(1).toBool());
    QVERIFY(q.value(2).toBool());
    QVERIFY(!q.value(3).toBool());
    QVERIFY(!q.value(4).toBool());
    QCOMPARE(q.value(5).toString(), QString());
}

void ClassroomConsoleTest::deletingTheChosenProfileAsksFirst()
{
    console->LoadProfiles();
    console->ChooseProfile(1);
    fixture->prompt.answer = false;
    console->DeleteProfile();
    QCOMPARE(console->profiles().size(), 3);
    fixture->prompt.answer = true;
    console->DeleteProfile();
    QCOMPARE(fixture->prompt.questions.size(), 2);
    QCOMPARE(console->profiles().size(), 2);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS WHERE GRC_INDEX_GROUP = ?"), {Profile7a}), 0);
    // The clients of the deleted profile now belong to no profile.
    console->ChooseProfile(1);
    QCOMPARE(console->shownProfile(), TActiveConnectLogic::NoProfileIdent);
    QCOMPARE(console->nodes().size(), std::size_t(5));
    console->DeleteProfile(); // the clients without a profile are not a profile to delete
    QCOMPARE(fixture->prompt.questions.size(), 2);
}

QTEST_GUILESS_MAIN(ClassroomConsoleTest)
#include "ClassroomConsoleTest.moc"
