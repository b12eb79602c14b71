// The classroom console's quick buttons, lock screen, kiosk browser, whole profiles and start
// profile, on SQLite and on PostgreSQL: fake pupil PCs on 127.0.0.160 and up decode every profile
// they receive through the real outgoing command queue.
#include "master/core/console/ConsoleCommands.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/console/TInternetPropsLogic.h"
#include "master/tests/support/BlackHole.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/PupilProfiles.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"

#include "common/RestrictionProfile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::FakePupil;
using varnel::master::test::MasterFixture;
using varnel::master::test::Pc;
using varnel::master::test::flagsWith;
using varnel::master::test::profilesAt;

namespace {

// A base port per process (39000 to 39490).
const int BasePort = 39000 + int(test::portOfThisProcess(0) % 50) * 10;
const quint16 RestrictionPort = quint16(BasePort + 5);
const QString Session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QString OtherSession = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
const QString Profile7a = QStringLiteral("{21111111-0000-0000-0000-000000000001}");

// PC01 and PC02 are signed in, PC03 never was.
const Pc PcA{QStringLiteral("{C0000000-0000-0000-0000-000000000001}"), QStringLiteral("PC01"), QStringLiteral("127.0.0.160")};
const Pc PcB{QStringLiteral("{C0000000-0000-0000-0000-000000000002}"), QStringLiteral("PC02"), QStringLiteral("127.0.0.161")};
const Pc PcC{QStringLiteral("{C0000000-0000-0000-0000-000000000003}"), QStringLiteral("PC03"), QStringLiteral("127.0.0.162")};
// Not in the profile: its stored row belongs to the profile all the same.
const Pc Former{QStringLiteral("{C0000000-0000-0000-0000-000000000009}"), QStringLiteral("PC09"), QStringLiteral("127.0.0.169")};

const QString WriterLink = QStringLiteral("/usr/share/applications/libreoffice-writer.desktop");

QString flagsOf(const TreeList& profile)
{
    return QString::fromStdString(profile.text(RestrictionProfile::FlagsRow));
}

QString rowZero(const TreeList& profile, std::size_t column)
{
    return QString::fromStdString(profile.rows.at(0).value(column));
}

// The last profile a pupil received.
TreeList lastProfile(const FakePupil& pupil)
{
    const std::vector<TreeList> profiles = profilesAt(pupil);
    return profiles.empty() ? TreeList() : profiles.back();
}

} // namespace

class ConsoleCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void quickButtons_data();
    void quickButtons();
    void lockScreenSendsTheTextToEveryPc();
    void browserStartsWithItsFlagsAndCloses();
    void browserForMarkedPcsOnly();
    void wholeProfileSetsItsSwitchesAndKeepsTheOneShots();
    void liftingTheProfileDeletesItsSessionRows();
    void startProfileGoesOutBeforeTheLift();
    void aStartProfileThatReachedNoPcSaysSo();
    void startingTheProgramSendsTheStartRow();
    void unreachablePcHoldsNobodyUp();
    void addressHistoryInUrlsTxt();

private:
    void writeButtons(const QString& text);
    // Every request has gone out and these pupils have all their bytes.
    bool waitSent(std::initializer_list<const FakePupil*> pupils, int timeoutMs = 30000);
    void chooseProfile();

    test::BothEngines engines;
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<TActiveConnectLogic> console;
    std::unique_ptr<ConsoleCommands> commands;
};

void ConsoleCommandsTest::initTestCase_data()
{
    test::BothEngines::addRows();
}

void ConsoleCommandsTest::initTestCase()
{
    QVERIFY2(engines.start(), "no test PostgreSQL: run the tests through scripts/test");
}

void ConsoleCommandsTest::cleanupTestCase()
{
    engines.stop();
}

void ConsoleCommandsTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    TMainObject& main = fixture->main;
    main.SignedInUser.USR_IDENT = Session;
    main.BasePort = BasePort;
    main.Disabletext = QStringLiteral("Bitte nach vorne schauen");
    db::Database& db = fixture->db();
    test::seed::profile(db, Profile7a, QStringLiteral("Klasse 7a"), Session);
    for (const Pc* pc : {&PcA, &PcB, &PcC}) {
        test::seed::client(db, pc->ident, pc->sign);
        test::seed::member(db, Profile7a, pc->ident);
    }
    for (const Pc* pc : {&PcA, &PcB})
        test::seed::signedIn(db, {.clientIdent = pc->ident, .address = pc->address});
    test::seed::program(db, QStringLiteral("{B1000000-0000-0000-0000-000000000001}"), Profile7a, WriterLink);
    console = std::make_unique<TActiveConnectLogic>(main);
    commands = std::make_unique<ConsoleCommands>(main, *console);
}

void ConsoleCommandsTest::cleanup()
{
    commands.reset();
    console.reset();
    fixture.reset();
}

void ConsoleCommandsTest::writeButtons(const QString& text)
{
    QFile file(commands->quickButtonsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

bool ConsoleCommandsTest::waitSent(std::initializer_list<const FakePupil*> pupils, int timeoutMs)
{
    net::CommandQueue& queue = fixture->main.IPClient;
    if (queue.pending() > 0) {
        QSignalSpy drained(&queue, &net::CommandQueue::drained);
        if (!drained.wait(timeoutMs))
            return false;
    }
    // The master closes each connection once its block is with the kernel.
    return QTest::qWaitFor([&] {
        for (const FakePupil* pupil : pupils)
            for (const auto& connection : pupil->connections())
                if (!connection->closedByMaster)
                    return false;
        return true;
    }, 30000);
}

void ConsoleCommandsTest::chooseProfile()
{
    console->LoadProfiles();
    QCOMPARE(console->profiles().at(console->currentProfile()).ident, Profile7a);
}

void ConsoleCommandsTest::quickButtons_data()
{
    QTest::addColumn<QString>("restrict"); // empty: no `Restrict` key
    QTest::addColumn<bool>("add");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("column");

    using R = Restriction;
    const QString desktopAndInternet = flagsWith({R::Desktop, R::Internet});
    // Ticked before each click: Alt+Tab, the desktop and shutting down. The column names what the
    // PCs have: the button for its restrictions, "individuell" for the rest.
    const QString both = QStringLiteral("Taste + individuell");
    QTest::newRow("dark, replacing") << desktopAndInternet << false << 1 << desktopAndInternet << "Taste";
    QTest::newRow("dark, adding") << desktopAndInternet << true << 1
                                  << flagsWith({R::AltTab, R::Desktop, R::Internet, R::Shutdown}) << both;
    QTest::newRow("lit, replacing") << desktopAndInternet << false << 2 << flagsWith({}) << "";
    // Its own positions go, the desktop too although it was ticked before the button was lit.
    QTest::newRow("lit, adding") << desktopAndInternet << true << 2 << flagsWith({R::AltTab, R::Shutdown})
                                 << "individuell";
    QTest::newRow("no Restrict, replacing") << QString() << false << 1 << flagsWith({}) << "";
    QTest::newRow("no Restrict, adding") << QString() << true << 1 << flagsWith({R::AltTab, R::Desktop, R::Shutdown})
                                         << "individuell";
}

void ConsoleCommandsTest::quickButtons()
{
    QFETCH(QString, restrict);
    QFETCH(bool, add);
    QFETCH(int, clicks);
    QFETCH(QString, sent);
    QFETCH(QString, column);
    QString ini = QStringLiteral("[F3]\r\nCaption=Taste\r\nHint=Sperrt etwas\r\nAdd=%1\r\n").arg(add ? 1 : 0);
    if (!restrict.isEmpty())
        ini += QStringLiteral("Restrict=%1\r\n").arg(restrict);
    writeButtons(ini);
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    chooseProfile();
    commands->LoadQuickButtons();
    QCOMPARE(commands->quickButtons().buttons[2].Caption, QStringLiteral("Taste"));
    QCOMPARE(commands->quickButtons().buttons[0].Restrict.text(), std::string(27, '0'));

    for (int click = 0; click < clicks; ++click) {
        console->setChecked(Restriction::AltTab, true);
        console->setChecked(Restriction::Desktop, true);
        console->setChecked(Restriction::Shutdown, true);
        commands->QuickButtonClick(2);
        // Shutting down went out with this click only.
        QVERIFY(!console->isChecked(Restriction::Shutdown));
    }
    QCOMPARE(console->quickButtons()[2], clicks % 2 == 1);
    QVERIFY(waitSent({&a, &b}));

    for (const FakePupil* pupil : {&a, &b}) {
        const std::vector<TreeList> profiles = profilesAt(*pupil);
        QCOMPARE(int(profiles.size()), clicks);
        QCOMPARE(flagsOf(profiles.back()), sent);
    }
    QCOMPARE(console->nodes().at(0).RouleSign, column);
    // The PC that never signed in still has its row.
    QString stored = sent;
    stored[int(Restriction::Shutdown)] = QLatin1Char('0');
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT SHP_RESTRICTIONS FROM DADUVIVUVARU WHERE SHP_USERID = ?"),
                 {PcC.ident}).toString(),
        stored);
}

void ConsoleCommandsTest::lockScreenSendsTheTextToEveryPc()
{
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    chooseProfile();
    console->setMarked(0, false);
    commands->LockScreens();
    QVERIFY(waitSent({&a, &b}));
    for (const ClientNode& node : console->nodes())
        QVERIFY(node.marked);
    for (const FakePupil* pupil : {&a, &b}) {
        const TreeList profile = lastProfile(*pupil);
        QCOMPARE(rowZero(profile, 0), QStringLiteral("Restrict"));
        QCOMPARE(rowZero(profile, 1), QStringLiteral("Bitte nach vorne schauen"));
        QCOMPARE(flagsOf(profile), flagsWith({Restriction::Screen}));
    }
}

void ConsoleCommandsTest::browserStartsWithItsFlagsAndCloses()
{
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    chooseProfile();
    TInternetPropsLogic browser(fixture->main);
    TInternetPropsLogic::Options none{};
    TInternetPropsLogic::Options all{};
    all.fill(true);
    for (const auto& [options, flags] : {std::pair{none, QStringLiteral("100000000")},
             std::pair{all, QStringLiteral("111111111")}}) {
        QVERIFY(browser.Activate(QStringLiteral("https://schule.example/"), options, false));
        QCOMPARE(fixture->main.BrowserFlags, flags);
        commands->StartBrowser();
        QVERIFY(waitSent({&a, &b}));
        for (const FakePupil* pupil : {&a, &b}) {
            const TreeList profile = lastProfile(*pupil);
            QCOMPARE(rowZero(profile, 2), flags);
            QCOMPARE(rowZero(profile, 3), QStringLiteral("https://schule.example/"));
        }
        QCOMPARE(console->nodes().at(0).RouleSign, QStringLiteral("Browser"));
    }

    commands->CloseBrowser();
    QVERIFY(waitSent({&a, &b}));
    for (const FakePupil* pupil : {&a, &b}) {
        const TreeList profile = lastProfile(*pupil);
        QCOMPARE(rowZero(profile, 2), QStringLiteral("00000000"));
        QCOMPARE(rowZero(profile, 3), QString());
    }
    QCOMPARE(console->nodes().at(0).RouleSign, QString());
}

void ConsoleCommandsTest::browserForMarkedPcsOnly()
{
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    chooseProfile();
    QVERIFY(console->nodes().at(0).marked && !console->nodes().at(1).marked);
    TInternetPropsLogic browser(fixture->main);
    QVERIFY(browser.Activate(QStringLiteral("https://schule.example/"), {}, true));
    commands->StartBrowser();
    QVERIFY(waitSent({&a, &b}));
    QCOMPARE(profilesAt(a).size(), std::size_t(1));
    QCOMPARE(profilesAt(b).size(), std::size_t(0));
}

void ConsoleCommandsTest::wholeProfileSetsItsSwitchesAndKeepsTheOneShots()
{
    // Every switch of the profile on.
    QString switches;
    for (const char* column : {"ROL_IS_ALTESC", "ROL_IS_ALTF4", "ROL_IS_ALTRETURN", "ROL_IS_ALTTAB", "ROL_IS_APPKEY",
             "ROL_IS_CRTLALTDEL", "ROL_IS_CTRLESC", "ROL_IS_DESKTOP", "ROL_IS_REPLACEMENU", "ROL_IS_RIGHTMOUSE",
             "ROL_IS_STARTBUTTON", "ROL_IS_SYSTEMTRAY", "ROL_IS_TASKBAR", "ROL_IS_TASKBARLINKS", "ROL_IS_WINKEYS",
             "ROL_IS_DISABLEKEYBOARD"})
        switches += QStringLiteral(", %1 = ?").arg(QLatin1String(column));
    QVariantList values{QStringLiteral("1111000000000000000000000")};
    for (int i = 0; i < 16; ++i)
        values << true;
    values << Profile7a;
    fixture->db().execute(QStringLiteral("UPDATE ROULES SET ROL_SIGN2 = ?%1 WHERE ROL_IDENT = ?").arg(switches), values);

    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    chooseProfile();
    console->UncheckAll();
    console->setChecked(Restriction::Shutdown, true); // 15 stays off, 16 stays on
    console->setQuickButton(1, true);
    QVERIFY(commands->ActivateProfileForGroup());
    QVERIFY(waitSent({&a, &b}));

    QString expected(22, QLatin1Char('1'));
    expected[int(Restriction::StartProgram)] = QLatin1Char('0');
    for (const FakePupil* pupil : {&a, &b})
        QCOMPARE(flagsOf(lastProfile(*pupil)), expected);
    QCOMPARE(console->nodes().at(0).RouleSign, QStringLiteral("Klasse 7a"));
    QCOMPARE(console->quickButtons()[1], false);
    QVERIFY(!console->isChecked(Restriction::Shutdown));
}

void ConsoleCommandsTest::liftingTheProfileDeletesItsSessionRows()
{
    db::Database& db = fixture->db();
    const auto store = [&](const Pc& pc, const QString& session) {
        db::SessionRestrictions(db).Replace(db::SessionRestrictionRow::fromConsole(session,
                                                RestrictionFlags(flagsWith({Restriction::Desktop}).toStdString()),
                                                Profile7a, pc.ident, QString()),
            {});
    };
    store(PcA, Session);
    store(Former, Session);
    store(PcC, OtherSession);
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    chooseProfile();
    console->setChecked(Restriction::Desktop, true);
    console->setQuickButton(0, true);
    commands->LiftProfileForGroup();
    QVERIFY(waitSent({&a, &b}));

    const auto stored = [&](const Pc& pc) {
        return db.scalar(QStringLiteral("SELECT SHP_RESTRICTIONS FROM DADUVIVUVARU WHERE SHP_USERID = ?"), {pc.ident});
    };
    // The session's rows of the profile are gone; the PCs of the tree have theirs lifted.
    QVERIFY(stored(Former).isNull());
    for (const Pc* pc : {&PcA, &PcB, &PcC})
        QCOMPARE(stored(*pc).toString(), flagsWith({}));
    for (const FakePupil* pupil : {&a, &b})
        QCOMPARE(flagsOf(lastProfile(*pupil)), flagsWith({}));
    QCOMPARE(console->quickButtons()[0], false);
}

void ConsoleCommandsTest::aStartProfileThatReachedNoPcSaysSo()
{
    // No PC of the group listens: the teacher is not told the start profile went out.
    chooseProfile();
    commands->SendStartProfile();
    QTRY_COMPARE(fixture->prompt.informations.size(), 1);
    QCOMPARE(fixture->prompt.informations[0], ConsoleCommands::StartProfileSentToNoneMessage
            + ConsoleCommands::NotReachedMessage.arg(QStringLiteral("PC01, PC02, PC03")));
}

void ConsoleCommandsTest::startProfileGoesOutBeforeTheLift()
{
    fixture->db().execute(QStringLiteral("UPDATE ROULES SET ROL_IS_DESKTOP = ? WHERE ROL_IDENT = ?"), {true, Profile7a});
    // PC02 swallows its SYNs: its start profile is lost after the time-out.
    FakePupil a(PcA.address, RestrictionPort);
    test::BlackHole b(PcB.address.toStdString(), RestrictionPort);
    QVERIFY(b.isReady());
    chooseProfile();
    commands->SendStartProfile();
    QCOMPARE(fixture->prompt.questions, QStringList{ConsoleCommands::StartProfileQuestion});
    // Told once the start profiles have gone out: not before PC02's time-out.
    QVERIFY(fixture->prompt.informations.isEmpty());
    QVERIFY(waitSent({&a}));
    QTRY_COMPARE(fixture->prompt.informations.size(), 1);
    QCOMPARE(fixture->prompt.informations[0], ConsoleCommands::StartProfileSentMessage
            + ConsoleCommands::NotReachedMessage.arg(QStringLiteral("PC02, PC03")));

    const std::vector<TreeList> profiles = profilesAt(a);
    QCOMPARE(profiles.size(), std::size_t(2));
    QCOMPARE(rowZero(profiles[0], 0), QStringLiteral("STARTDEFAULT"));
    QCOMPARE(flagsOf(profiles[0]), flagsWith({Restriction::Desktop}));
    QCOMPARE(rowZero(profiles[1], 0), QStringLiteral("Restrict"));
    QCOMPARE(flagsOf(profiles[1]), flagsWith({}));
    QVERIFY(!console->StartProfileSwitch);

    // Cancelled: nothing goes out.
    fixture->prompt.answer = false;
    commands->SendStartProfile();
    QVERIFY(waitSent({&a}));
    QCOMPARE(profilesAt(a).size(), std::size_t(2));
}

void ConsoleCommandsTest::startingTheProgramSendsTheStartRow()
{
    FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
    chooseProfile();
    console->selectProgram(0);
    commands->StartProgramForMarked();
    QVERIFY(waitSent({&a, &b}));
    QCOMPARE(profilesAt(a).size(), std::size_t(1));
    QCOMPARE(profilesAt(b).size(), std::size_t(0));
    const TreeList profile = lastProfile(a);
    QCOMPARE(QString::fromStdString(profile.rows.back().value(0)), QStringLiteral("START,") + WriterLink);
    // Still ticked: later applies start it again.
    QVERIFY(console->isChecked(Restriction::StartProgram));

    commands->StartProgramForAll();
    QVERIFY(waitSent({&a, &b}));
    QCOMPARE(profilesAt(a).size(), std::size_t(2));
    QCOMPARE(profilesAt(b).size(), std::size_t(1));
}

void ConsoleCommandsTest::unreachablePcHoldsNobodyUp()
{
    writeButtons(QStringLiteral("[F1]\r\nCaption=Alle\r\nRestrict=%1\r\n").arg(flagsWith({Restriction::Screen})));
    FakePupil a(PcA.address, RestrictionPort);
    test::BlackHole b(PcB.address.toStdString(), RestrictionPort);
    QVERIFY(b.isReady());
    chooseProfile();
    commands->LoadQuickButtons();
    commands->QuickButtonClick(0);
    // PC01 has its profile while PC02 still waits for its connect time-out: its request is the
    // only one left, and its time-out ends the command.
    QTRY_COMPARE_WITH_TIMEOUT(a.closedConnections(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->main.IPClient.pending(), 1, 30000);
    QCOMPARE(profilesAt(a).size(), std::size_t(1));
    QVERIFY(waitSent({&a}));
}

void ConsoleCommandsTest::addressHistoryInUrlsTxt()
{
    TInternetPropsLogic browser(fixture->main);
    QFile file(browser.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("https://b.example/\r\nhttps://A.example/\r\n");
    file.close();
    browser.LoadAddresses();
    QCOMPARE(browser.addresses(), QStringList({"https://A.example/", "https://b.example/"}));

    // Another letter case is no new address; an empty one is.
    QVERIFY(browser.Activate(QStringLiteral("https://a.example/"), {}, false));
    QVERIFY(browser.Activate(QString(), {}, false));
    QVERIFY(browser.Activate(QStringLiteral("https://Aa.example/"), {}, false));
    const QByteArray expected = "\r\nhttps://A.example/\r\nhttps://Aa.example/\r\nhttps://b.example/\r\n";
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    file.close();
    QCOMPARE(fixture->main.BrowserAddress, QStringLiteral("https://Aa.example/"));

    // "Eintrag löschen" shows the first address and leaves the file; "Liste löschen" asks first.
    QCOMPARE(browser.DeleteAddress(QStringLiteral("https://b.example/")), QString());
    QCOMPARE(browser.addresses().size(), 3);
    QCOMPARE(browser.DeleteAddress(QStringLiteral("nicht da")), QStringLiteral("nicht da"));
    fixture->prompt.answer = false;
    QVERIFY(!browser.ClearAddresses());
    QCOMPARE(browser.addresses().size(), 3);
    fixture->prompt.answer = true;
    QVERIFY(browser.ClearAddresses());
    QCOMPARE(fixture->prompt.questions.last(), TInternetPropsLogic::ClearListQuestion);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray());
    file.close();

    // A file that cannot be written keeps the console's browser values and tells the teacher.
    QVERIFY(QFile::remove(browser.path()));
    QVERIFY(QDir().mkdir(browser.path()));
    fixture->main.BrowserFlags = QStringLiteral("00000000");
    QVERIFY(!browser.Activate(QStringLiteral("https://c.example/"), {}, false));
    QCOMPARE(fixture->main.BrowserFlags, QStringLiteral("00000000"));
    QCOMPARE(fixture->prompt.errors.size(), 1);
}

QTEST_MAIN(ConsoleCommandsTest)
#include "ConsoleCommandsTest.moc"
