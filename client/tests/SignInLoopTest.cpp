// The sign-in loop against a master on loopback: the `LOGIN` line, the stored reply, `PING`,
// reconnection after outages, the offline profile once per outage, the tray states, the teacher
// sign-in and `LOGOUT`. Intervals are short here; one test runs with the real ones.
#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeMaster.h"
#include "common/TreeListStream.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace varnel;
using namespace varnel::client;
using test::FakeMaster;
using test::shortTimings;

Q_DECLARE_METATYPE(varnel::client::TrayState)

namespace {

const std::string LoginReply = test::replyTree({"OK", "11111111111111111", "Raum 1, oben"});

std::string profile(const std::string& name)
{
    return test::replyTree({name, "Client"});
}

// An agent of its own folder and base port; every profile it applies is written down.
struct Agent {
    explicit Agent(int basePort, SignInTimings timings = shortTimings(), bool registered = true)
        : folder(basePort, registered, test::loopbackAddress())
        , settings(folder.path())
        , basePort(basePort)
        , timings(timings)
    {
    }

    void start(bool restartedInSession = false)
    {
        ClientAgentOptions options;
        options.restartedInSession = restartedInSession;
        options.timings = timings;
        options.listenAddress = QHostAddress(test::loopbackAddress());
        options.userName = [] { return std::string("schüler"); };
        agent = std::make_unique<ClientAgent>(settings, options);
        agent->hooks().applyRestrictTree = [this](ProfileSource source) {
            const char* why = source == ProfileSource::SignIn    ? "signin:"
                            : source == ProfileSource::Offline ? "offline:"
                            : source == ProfileSource::Restart ? "restart:"
                                                               : "port:";
            actions.push_back(why + agent->documents().RestrictTree.text(0));
        };
        agent->hooks().liftAllRestrictions = [this] { actions.push_back("lift"); };
        QObject::connect(&agent->signIn(), &SignInLoop::trayChanged,
                         [this](const TrayState& state) { trays.push_back(state); });
        agent->firstActivation();
    }

    int failedAttempts() const
    {
        return int(std::count_if(trays.begin(), trays.end(), [](const TrayState& s) {
            return s.tip == "Varnel - Keine Verbindung zum Server!";
        }));
    }

    test::ClientFolder folder;
    TMainObject settings;
    int basePort;
    SignInTimings timings;
    std::unique_ptr<ClientAgent> agent;
    std::vector<std::string> actions;
    std::vector<TrayState> trays;
};

int countLines(const FakeMaster& master, const std::string& text)
{
    return int(std::count(master.lines.begin(), master.lines.end(), text));
}

} // namespace

class SignInLoopTest : public QObject {
    Q_OBJECT
private slots:
    void signsInWithTheExactLineAndPings();
    void reconnectsAndAppliesTheOfflineProfileOncePerOutage();
    void offlineProfileFollowsTheRestoreSwitches_data();
    void offlineProfileFollowsTheRestoreSwitches();
    void signInRestoresTheStoredProfile_data();
    void signInRestoresTheStoredProfile();
    void missingReplyCountsAsAFailedAttempt();
    void unregisteredClientEndsAtItsFirstTick();
    void teacherSignIn();
    void leavingSendsLogout();
    void realIntervalsAreConfigured();
};

void SignInLoopTest::signsInWithTheExactLineAndPings()
{
    FakeMaster master;
    QVERIFY(master.listen(44200));
    master.setReply("LOGIN", LoginReply);
    Agent a(44200);
    a.start();
    QTRY_COMPARE(countLines(master, "PING"), 2);
    QCOMPARE(master.lines.front(),
             std::string("LOGIN,\"PC 07\",{11111111-2222-3333-4444-555555555555},\"Raum 1, oben\",\"sch\xFCler\""));
    QCOMPARE(master.connectionCount, 1);
    QCOMPARE(test::readFile(a.folder.dataFile(std::string(test::ClientFolder::ClientGUID) + ".dat")), LoginReply);
    QVERIFY(a.agent->signIn().isConnected());
    QVERIFY(!a.agent->signIn().signInTimerActive());
    QVERIFY(!a.settings.Default); // cleared by the first PING, in memory only
    QCOMPARE(a.trays, (std::vector<TrayState>{TrayState::active(), TrayState::active()}));
}

void SignInLoopTest::reconnectsAndAppliesTheOfflineProfileOncePerOutage()
{
    FakeMaster master;
    master.setReply("LOGIN", LoginReply);
    Agent a(44220);
    a.folder.writeRestore(true, false, false, true);
    a.folder.writeDataFile("Default.dat", profile("start"));
    a.folder.writeDataFile("restrict.dat", profile("restrict"));
    a.start();

    // Master down from the start: the start profile, once, while the icon blinks.
    QTRY_VERIFY(a.failedAttempts() >= 3);
    QCOMPARE(a.actions, std::vector<std::string>{"offline:start"});
    const std::vector<TrayState> firstOutage(a.trays.begin(), a.trays.begin() + 4);
    QCOMPARE(firstOutage, (std::vector<TrayState>{TrayState::active(), TrayState::attemptFailed(true),
                                                  TrayState::attemptFailed(false), TrayState::attemptFailed(true)}));

    // A warning that comes while no master hears it waits for the sign-in.
    a.agent->pcWarnings().set(PcWarning::LockIncomplete, true);

    // The master comes up: signed in, pinged, told the warnings.
    QVERIFY(master.listen(44220));
    QTRY_VERIFY(countLines(master, "PING") >= 1);
    QCOMPARE(a.trays.back(), TrayState::active());
    const std::string warnings = std::string("PcWarnings,") + test::ClientFolder::ClientGUID + ",LockIncomplete";
    QTRY_COMPARE(countLines(master, warnings), 1);

    // The master goes away: the drop is shown, and the outage now applies "restrict.dat", as
    // the start profile is no longer wanted once a PING went out.
    const std::size_t before = a.trays.size();
    master.stop();
    QTRY_VERIFY(a.trays.size() > before);
    QCOMPARE(a.trays[before], TrayState::connectionDropped());
    QTRY_VERIFY(a.failedAttempts() >= 6);
    QCOMPARE(a.actions, (std::vector<std::string>{"offline:start", "offline:restrict"}));

    // And back again.
    QVERIFY(master.listen(44220));
    QTRY_COMPARE(master.connectionCount, 2);
    QTRY_VERIFY(a.agent->signIn().isConnected());
    QCOMPARE(a.actions.size(), std::size_t(2));
    // Every sign-in tells the master again, since it forgot them at the drop.
    QTRY_COMPARE(countLines(master, warnings), 2);
}

void SignInLoopTest::offlineProfileFollowsTheRestoreSwitches_data()
{
    QTest::addColumn<bool>("autoReset");
    QTest::addColumn<bool>("useDefault");
    QTest::addColumn<bool>("autoRestore");
    QTest::addColumn<QString>("files"); // s: "default.dat", r: "restrict.dat"
    QTest::addColumn<QString>("expected");
    QTest::newRow("AutoReset wins") << true << true << true << "sr" << "lift";
    QTest::newRow("start profile") << false << true << true << "sr" << "offline:start";
    QTest::newRow("no start profile") << false << true << false << "r" << "offline:restrict";
    QTest::newRow("no profile at all") << false << true << true << "" << "";
    QTest::newRow("AutoRestore") << false << false << true << "sr" << "offline:restrict";
    QTest::newRow("nothing wanted") << false << false << false << "sr" << "";
}

void SignInLoopTest::offlineProfileFollowsTheRestoreSwitches()
{
    QFETCH(bool, autoReset);
    QFETCH(bool, useDefault);
    QFETCH(bool, autoRestore);
    QFETCH(QString, files);
    QFETCH(QString, expected);
    Agent a(44240);
    a.folder.writeRestore(autoRestore, autoReset, true, useDefault);
    if (files.contains('s'))
        a.folder.writeDataFile("default.dat", profile("start"));
    if (files.contains('r'))
        a.folder.writeDataFile("restrict.dat", profile("restrict"));
    a.start();
    QTRY_VERIFY(a.failedAttempts() >= 3);
    const std::vector<std::string> wanted = expected.isEmpty() ? std::vector<std::string>{}
                                                               : std::vector<std::string>{expected.toStdString()};
    QCOMPARE(a.actions, wanted);
}

void SignInLoopTest::signInRestoresTheStoredProfile_data()
{
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<bool>("connectRestore");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("treeAfter");
    QTest::newRow("ConnectRestore on") << false << true << "signin:restrict" << "restrict";
    QTest::newRow("ConnectRestore off") << false << false << "" << "OK";
    // Started again within its session: signed in first, then the stored profile, once (the
    // sign-in's restore is that profile).
    QTest::newRow("restarted, ConnectRestore on") << true << true << "signin:restrict" << "restrict";
    QTest::newRow("restarted, ConnectRestore off") << true << false << "restart:restrict" << "restrict";
}

void SignInLoopTest::signInRestoresTheStoredProfile()
{
    QFETCH(bool, restarted);
    QFETCH(bool, connectRestore);
    QFETCH(QString, expected);
    QFETCH(QString, treeAfter);
    FakeMaster master;
    QVERIFY(master.listen(44260));
    master.setReply("LOGIN", LoginReply);
    Agent a(44260);
    a.folder.writeRestore(true, false, connectRestore, true);
    a.folder.writeDataFile("restrict.dat", profile("restrict"));
    a.start(restarted);
    // A restarted agent signs in before it applies anything (a pupil's program may kill it the
    // moment its lock shows: the console has seen it by then).
    QVERIFY(a.actions.empty());
    if (restarted) {
        QTRY_VERIFY(!a.actions.empty());
        QVERIFY(std::any_of(master.lines.begin(), master.lines.end(),
                            [](const std::string& line) { return line.rfind("LOGIN", 0) == 0; }));
    }
    QTRY_VERIFY(countLines(master, "PING") >= 1);
    std::vector<std::string> wanted;
    for (const QString& action : expected.split(' ', Qt::SkipEmptyParts))
        wanted.push_back(action.toStdString());
    QCOMPARE(a.actions, wanted);
    QCOMPARE(a.agent->documents().RestrictTree.text(0), treeAfter.toStdString());
}

void SignInLoopTest::missingReplyCountsAsAFailedAttempt()
{
    FakeMaster master;
    QVERIFY(master.listen(44280));
    Agent a(44280);
    a.folder.writeIni("execerror.txt", "earlier line\r\n");
    a.start();
    QTRY_VERIFY(a.failedAttempts() >= 1);
    QVERIFY(!a.agent->signIn().isConnected());
    // The debug log keeps what it held and gains the failed attempt.
    const std::string log = test::readFile(a.folder.file("execerror.txt"));
    QVERIFY(log.rfind("earlier line\r\n", 0) == 0);
    QVERIFY(log.find(" - CONNECT ERROR - ") != std::string::npos);
    // A late answer on the old connection is never taken: the next attempt opens a new one.
    master.setReply("LOGIN", LoginReply);
    QTRY_VERIFY(a.agent->signIn().isConnected());
    QVERIFY(master.connectionCount >= 2);
}

void SignInLoopTest::unregisteredClientEndsAtItsFirstTick()
{
    FakeMaster master;
    QVERIFY(master.listen(44300));
    master.setReply("LOGIN", LoginReply);
    Agent a(44300, shortTimings(), false);
    bool dialogOpened = false;
    a.agent = nullptr;
    ClientAgentOptions options;
    options.timings = shortTimings();
    a.agent = std::make_unique<ClientAgent>(a.settings, options);
    a.agent->hooks().openConnectOptions = [&dialogOpened](std::function<void()> done) {
        dialogOpened = true;
        done(); // cancelled
    };
    QSignalSpy closing(&a.agent->signIn(), &SignInLoop::closeRequested);
    a.agent->firstActivation();
    QVERIFY(dialogOpened);
    QTRY_COMPARE(closing.count(), 1);
    QTest::qWait(300);
    QCOMPARE(closing.count(), 1);
    QVERIFY(master.lines.isEmpty());
}

void SignInLoopTest::teacherSignIn()
{
    FakeMaster master;
    QVERIFY(master.listen(44320));
    master.setReply("LOGIN", LoginReply);
    Agent a(44320);
    a.start();
    TeacherSignIn& signIn = a.agent->teacherSignIn();
    std::optional<TeacherSignIn::Outcome> outcome;
    const auto record = [&outcome](TeacherSignIn::Outcome result, const QString&) { outcome = result; };

    // Without a connection the master cannot be asked.
    QVERIFY(!signIn.canSignIn());
    signIn.CheckLogin("lehrer", "geheim", record);
    QCOMPARE(outcome, TeacherSignIn::Outcome::Failed);

    QTRY_VERIFY(signIn.canSignIn());
    master.setReply("SECURE", test::replyTree({"OK"}));
    outcome.reset();
    signIn.CheckLogin("lehrer", "gehEim", record);
    QTRY_COMPARE(outcome, TeacherSignIn::Outcome::Accepted);
    QVERIFY(master.lines.contains("SECURE,\"LEHRER\",\"GEHEIM\""));

    master.setReply("SECURE", test::replyTree({"ERROR"}));
    outcome.reset();
    signIn.CheckLogin("lehrer", "falsch", record);
    QTRY_COMPARE(outcome, TeacherSignIn::Outcome::Refused);

    const int linesBefore = int(master.lines.size());
    outcome.reset();
    signIn.CheckLogin("lehrer", "", record);
    QCOMPARE(outcome, TeacherSignIn::Outcome::Refused);
    QTest::qWait(50);
    QCOMPARE(int(std::count_if(master.lines.begin() + linesBefore, master.lines.end(),
                               [](const std::string& line) { return line.rfind("SECURE", 0) == 0; })),
             0);
}

void SignInLoopTest::leavingSendsLogout()
{
    FakeMaster master;
    QVERIFY(master.listen(44340));
    master.setReply("LOGIN", LoginReply);
    Agent a(44340);
    a.start();
    QTRY_VERIFY(a.agent->signIn().isConnected());
    a.agent->leave();
    QTRY_COMPARE(master.lines.back(), std::string("LOGOUT"));
    QTRY_COMPARE(master.openConnections(), 0);
    a.agent->shutDown();
    QCOMPARE(test::readFile(a.folder.dataFile(std::string(test::ClientFolder::ClientGUID) + ".dat")),
             std::string("<missing>"));
}

void SignInLoopTest::realIntervalsAreConfigured()
{
    const SignInTimings defaults;
    QCOMPARE(defaults.signInIntervalMs, 4000);
    QCOMPARE(defaults.pingIntervalMs, 5000);
    QCOMPARE(defaults.connectTimeoutMs, 1000);

    // With the real intervals the first LOGIN goes out about four seconds after the start.
    FakeMaster master;
    QVERIFY(master.listen(44360));
    master.setReply("LOGIN", LoginReply);
    Agent a(44360, SignInTimings{});
    QElapsedTimer clock;
    clock.start();
    a.start();
    // Not before the interval (coarse timers may fire up to 5 % early); a busy machine may be late.
    QTRY_VERIFY_WITH_TIMEOUT(!master.lines.isEmpty(), 30000);
    QVERIFY(clock.elapsed() >= 3700);
    QVERIFY(master.lines.front().rfind("LOGIN,", 0) == 0);
}

QTEST_GUILESS_MAIN(SignInLoopTest)
#include "SignInLoopTest.moc"
