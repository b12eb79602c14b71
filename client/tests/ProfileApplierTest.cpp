// Applying restriction profiles with the platform's recording doubles, a firewall service that
// listens on loopback, and the agent's real folders, INI files and "restrict.dat".
#include "client/core/ClientHooks.h"
#include "client/core/FirewallCommandSender.h"
#include "client/core/LockScreen.h"
#include "client/core/PcWarningsReporter.h"
#include "client/core/ProfileApplier.h"
#include "client/core/RestrictionIntake.h"
#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "client/core/WorkQueue.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeFirewallService.h"
#include "client/tests/FreeBasePort.h"
#include "common/IniFile.h"
#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"
#include "platform/testing/RecordingProgramStarter.h"
#include "platform/testing/RecordingSystemPower.h"
#include "platform/testing/RecordingWorkstationLock.h"
#include "platform/testing/SystemTestUser.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace varnel;
using namespace varnel::client;
using varnel::testing::RecordingProgramStarter;
using varnel::testing::RecordingSystemPower;
using varnel::testing::RecordingWorkstationLock;
using varnel::client::test::FakeFirewallService;

namespace {

constexpr int FirstBasePort = 47100;

class RecordingLockScreen : public LockScreen {
public:
    void showLock(const QString& text) override { calls.push_back("show:" + text); }
    void hideLock() override { calls.push_back("hide"); }
    std::vector<QString> calls;
};

using Commands = std::vector<std::vector<qint32>>;

// One pupil PC: its folder, settings and the doubles around the applier.
struct PupilPc {
    explicit PupilPc(int basePort)
        : folder(basePort)
        , settings(folder.path())
    {
        settings.LoadSettings();
        firewall = std::make_unique<FirewallCommandSender>(settings);
        ProfileApplier::Extensions extensions;
        extensions.buildProfileStartMenu = [this](const TreeList& tree) {
            events.push_back("menu:" + std::to_string(RestrictionProfile(tree).menuPrograms().size()));
        };
        extensions.resetStartMenu = [this] { events.push_back("menu off"); };
        extensions.showKioskBrowser = [this](const BrowserFlags& flags, const std::string& address) {
            events.push_back("browser:" + flags.text() + " " + address);
        };
        extensions.hideKioskBrowser = [this] { events.push_back("browser off"); };
        extensions.setDriveLock = [this](bool unlock) { events.push_back(unlock ? "drives free" : "drives locked"); };
        applier = std::make_unique<ProfileApplier>(
            ProfileApplier::Parts{settings, lock, lockScreen, programs, power, *firewall,
                                  [this] {
                                      events.push_back("LOGOUT");
                                      // The keyboard is blocked before the master hears of the shutdown.
                                      events.push_back(lock.isOn(LockSwitch::KeyboardHook) ? "keyboard blocked" : "keyboard free");
                                      return masterConnected;
                                  },
                                  [this](const QString& line) { log.push_back(line); }},
            std::move(extensions));
    }

    void apply(TreeList tree)
    {
        RestrictTree = std::move(tree);
        applier->ApplyProfile(RestrictTree);
    }
    // Waits until the firewall sender has handled every command.
    void waitForFirewall()
    {
        QTRY_VERIFY_WITH_TIMEOUT(firewall->isIdle(), 30000);
    }
    IniFile restoreIni() const { return IniFile::load(folder.file("VarnelRestore.ini")); }
    IniFile clientIni() const { return IniFile::load(folder.file("VarnelClient.ini")); }
    TreeList storedProfile(const char* name = "restrict.dat") const
    {
        return TreeListStream::parse(test::readFile(folder.dataFile(name)));
    }

    test::ClientFolder folder;
    TMainObject settings;
    RecordingWorkstationLock lock;
    RecordingLockScreen lockScreen;
    RecordingProgramStarter programs;
    RecordingSystemPower power;
    std::unique_ptr<FirewallCommandSender> firewall;
    std::unique_ptr<ProfileApplier> applier;
    TreeList RestrictTree;
    bool masterConnected = true;
    std::vector<std::string> events;
    std::vector<QString> log;
};

TreeList profileWith(const RestrictionFlags& flags, std::vector<std::string> programs = {},
                     std::optional<std::string> startProgram = std::nullopt)
{
    RestrictionProfile::Content content;
    content.lockAndBrowser = RestrictionProfile::LockAndBrowser{"Augen nach vorn", "00000000", ""};
    content.clientIdent = test::ClientFolder::ClientGUID;
    content.flags = flags;
    content.restoreOnStart = true;
    content.menuPrograms = std::move(programs);
    content.startProgram = std::move(startProgram);
    return RestrictionProfile::build(content);
}

RestrictionFlags flagsOf(std::initializer_list<Restriction> on)
{
    RestrictionFlags flags = RestrictionFlags::allOff();
    for (Restriction r : on)
        flags.set(r, true);
    return flags;
}

const std::vector<std::string> ResetCalls{
    "KeyboardHook=0", "ShellHook=0",   "noAltTab=0",     "noAltEsc=0",   "noAltF4=0",     "noWinkeys=0",
    "noCtrlAltDel=0", "noAppkey=0",    "noCtrlEsc=0",    "noAltReturn=0", "noTaskbar=0",  "noDesktop=0",
    "noStartbutton=0", "noTaskTray=0", "noTaskLinks=0",  "noRButton=0", "noLeaveSession=0"};

std::vector<std::string> resetThen(std::vector<std::string> calls)
{
    std::vector<std::string> all = ResetCalls;
    all.insert(all.end(), calls.begin(), calls.end());
    return all;
}

// The PC warnings the agent reports, as lines to the master.
struct RecordedWarnings {
    std::vector<std::string> sent;
    PcWarningsReporter reporter{[] { return std::string("{ID}"); }, [this](const std::string& line) {
                                    sent.push_back(line);
                                    return true;
                                }};
};

// Locks the Internet on `pc` while no firewall service takes the commands: both commands fail,
// the console hears it once, and "VarnelClient.ini" notes why (`note`).
void lockWithoutTheService(PupilPc& pc, const RecordedWarnings& warnings, std::string& note)
{
    pc.apply(profileWith(flagsOf({Restriction::Internet})));
    pc.waitForFirewall();
    QCOMPARE(warnings.sent, std::vector<std::string>{"PcWarnings,{ID},FirewallUnreachable\r\n"});
    const auto noted = pc.clientIni().value("FIREWALL", "SEND");
    QVERIFY(noted);
    note = *noted;
}

// A pupil's program that took the firewall port before the service: it listens on 127.0.0.1 as
// the pupil, and tells for each connection that has ended whether anything came over it.
class PupilsListener {
public:
    PupilsListener(const varnel::testing::SystemTestUser& pupil, quint16 port)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ends[0]);
            listenAs(pupil, port, ends[1]);
        }
        ::close(ends[1]);
        reports_ = ends[0];
        ::fcntl(reports_, F_SETFL, O_NONBLOCK);
    }
    ~PupilsListener()
    {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (reports_ >= 0)
            ::close(reports_);
    }
    PupilsListener(const PupilsListener&) = delete;
    PupilsListener& operator=(const PupilsListener&) = delete;

    // What came so far: 'L' once it listens, then per ended connection '0' (nothing) or 'X' (bytes).
    const std::string& reports()
    {
        char buffer[64];
        for (ssize_t got; (got = ::read(reports_, buffer, sizeof buffer)) > 0;)
            reportText_.append(buffer, std::size_t(got));
        return reportText_;
    }

private:
    [[noreturn]] static void listenAs(const varnel::testing::SystemTestUser& pupil, quint16 port, int report)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(pupil.gid()) != 0 || ::setuid(pupil.uid()) != 0)
            ::_exit(1);
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0)
            ::_exit(2);
        (void)!::write(report, "L", 1);
        for (;;) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            char buffer[64];
            std::size_t total = 0;
            for (ssize_t got; (got = ::read(connection, buffer, sizeof buffer)) > 0;)
                total += std::size_t(got);
            ::close(connection);
            (void)!::write(report, total > 0 ? "X" : "0", 1);
        }
    }

    pid_t child_ = -1;
    int reports_ = -1;
    std::string reportText_;
};

} // namespace

class ProfileApplierTest : public QObject {
    Q_OBJECT

private slots:
    void lockSwitchesFollowTheFlagsAfterACompleteReset()
    {
        PupilPc pc(FirstBasePort);
        pc.settings.CtrlAltDel = true;
        RestrictionFlags flags = RestrictionFlags::allOff();
        for (std::size_t position = 0; position <= 13; ++position)
            flags.set(position, true);
        pc.apply(profileWith(flags));
        QCOMPARE(pc.lock.calls,
                 resetThen({"noAltTab=1", "noAltEsc=1", "noAltF4=1", "noWinkeys=1", "noCtrlAltDel=1", "noAppkey=1",
                            "noCtrlEsc=1", "noAltReturn=1", "noTaskbar=1", "noDesktop=1", "noStartbutton=1",
                            "noTaskTray=1", "noTaskLinks=1", "noRButton=1"}));
        QCOMPARE(pc.events, (std::vector<std::string>{"drives free", "menu off", "browser off"}));
        QCOMPARE(pc.lockScreen.calls, std::vector<QString>{"hide"});

        // An all-'0' profile frees everything again.
        pc.lock.calls.clear();
        pc.apply(profileWith(RestrictionFlags::allOff()));
        QCOMPARE(pc.lock.calls, ResetCalls);
        QVERIFY(pc.lock.state.none());
    }

    void ctrlAltDelOnlyWhereTheSettingAllowsIt()
    {
        PupilPc pc(FirstBasePort + 20);
        pc.settings.CtrlAltDel = false;
        pc.apply(profileWith(flagsOf({Restriction::CtrlAltDel, Restriction::AppKey})));
        QCOMPARE(pc.lock.calls, resetThen({"noAppkey=1"}));
    }

    void oneFailingSwitchNeverStopsTheOthers()
    {
        PupilPc pc(FirstBasePort + 40);
        pc.lock.failing = {LockSwitch::AltF4, LockSwitch::KeyboardHook};
        pc.apply(profileWith(flagsOf({Restriction::AltF4, Restriction::Keyboard, Restriction::Screen})));
        QCOMPARE(pc.lock.calls, resetThen({"noAltF4=1", "KeyboardHook=1", "noLeaveSession=1"}));
        QCOMPARE(pc.lockScreen.calls, (std::vector<QString>{"hide", "show:Augen nach vorn"}));
        QVERIFY(pc.log.size() >= 3); // the two refusals (and the reset's) are in the debug log
    }

    void oneCharacterFlagsApplyPositionZeroOnly()
    {
        PupilPc pc(FirstBasePort + 60);
        TreeList tree = profileWith(RestrictionFlags("1"));
        pc.apply(tree);
        QCOMPARE(pc.lock.calls, resetThen({"noAltTab=1"}));
    }

    void internetLockSendsZeroThenOneOnTwoConnections()
    {
        const int base = test::freeBasePort(FirstBasePort + 80, 1, 10, {10});
        FakeFirewallService service(base);
        PupilPc pc(base);
        pc.apply(profileWith(flagsOf({Restriction::Internet})));
        pc.waitForFirewall();
        QTRY_COMPARE(service.commands(), (Commands{{0}, {1}}));

        service.clear();
        pc.apply(profileWith(RestrictionFlags::allOff()));
        pc.waitForFirewall();
        QTest::qWait(100);
        QTRY_COMPARE(service.commands(), (Commands{{0}}));
        QVERIFY(!pc.clientIni().value("FIREWALL", "SEND"));
    }

    // A pupil's program that holds the firewall port hears no command; the console hears that
    // the service cannot be reached.
    void aPupilsListenerOnTheFirewallPortHearsNothing()
    {
        if (::geteuid() != 0)
            QSKIP("a listener of another user needs root");
        const int base = test::freeBasePort(FirstBasePort + 120, 1, 10, {10});
        const varnel::testing::SystemTestUser pupil("listener");
        PupilsListener listener(pupil, quint16(base + 10));
        QTRY_COMPARE_WITH_TIMEOUT(listener.reports(), std::string("L"), 30000);
        PupilPc pc(base);
        RecordedWarnings warnings;
        pc.firewall->reportTo(warnings.reporter);
        std::string noted;
        lockWithoutTheService(pc, warnings, noted);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(noted.find("not by the firewall service") != std::string::npos, noted.c_str());
        // Both connections (0, then 1) reached the pupil's program, and neither carried a byte.
        QTRY_COMPARE_WITH_TIMEOUT(listener.reports(), std::string("L00"), 30000);
    }

    void unreachableFirewallServiceIsNotedAndReportedUntilACommandGetsThrough()
    {
        const int base = test::freeBasePort(FirstBasePort + 100, 1, 10, {10});
        PupilPc pc(base); // nothing listens on its firewall port yet
        RecordedWarnings warnings;
        pc.firewall->reportTo(warnings.reporter);
        const std::vector<std::string>& sent = warnings.sent;
        std::string noted;
        lockWithoutTheService(pc, warnings, noted);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(noted.starts_with("ON COMMAND ERROR: "), noted.c_str());
        QVERIFY(noted.size() > std::string("ON COMMAND ERROR: ").size());
        // The rest of the file is kept.
        QCOMPARE(pc.clientIni().readString("IDENT", "ClientSign", ""), std::string("PC 07"));

        FakeFirewallService service(base);
        pc.apply(profileWith(flagsOf({Restriction::Internet})));
        pc.waitForFirewall();
        QTRY_COMPARE(service.commands(), (Commands{{0}, {1}}));
        QCOMPARE(sent.back(), std::string("PcWarnings,{ID}\r\n"));
        QCOMPARE(sent.size(), std::size_t(2));
    }

    void startProgramsRunOnceAndTheStoredCopyForgetsThem()
    {
        PupilPc pc(FirstBasePort + 120);
        TreeList tree = profileWith(flagsOf({Restriction::StartProgram}), {"/opt/a.desktop"}, " /opt/b.desktop ");
        tree.addRow("START,/opt/c");
        pc.folder.writeDataFile("restrict.dat", TreeListStream::write(tree));
        pc.apply(tree);
        QCOMPARE(pc.programs.opened, (std::vector<std::string>{"/opt/b.desktop", "/opt/c"}));
        const TreeList stored = pc.storedProfile();
        QCOMPARE(stored.text(3), std::string("0000000000000000000000"));
        QCOMPARE(stored.rows.size(), tree.rows.size());
        QCOMPARE(stored.text(9), std::string("START, /opt/b.desktop "));

        // Applying the stored copy again (sign-in, outage) starts nothing.
        pc.programs.opened.clear();
        pc.apply(stored);
        QVERIFY(pc.programs.opened.empty());
    }

    void aProgramThatCannotStartEndsTheStartRows()
    {
        PupilPc pc(FirstBasePort + 140);
        TreeList tree = profileWith(flagsOf({Restriction::StartProgram}), {}, "/fehlt");
        tree.addRow("START,/opt/c");
        const std::string received = TreeListStream::write(tree);
        pc.folder.writeDataFile("restrict.dat", received);
        pc.programs.failing = {"/fehlt"};
        pc.apply(tree);
        QCOMPARE(pc.programs.opened, std::vector<std::string>{"/fehlt"});
        QCOMPARE(test::readFile(pc.folder.dataFile("restrict.dat")), received);
    }

    void shutdownBlocksTheKeyboardSignsOutAndPowersOffOnce()
    {
        PupilPc pc(FirstBasePort + 160);
        const TreeList tree = profileWith(flagsOf({Restriction::Shutdown, Restriction::Keyboard}));
        pc.apply(tree);
        QCOMPARE(pc.power.powerOffs, 1);
        QCOMPARE(pc.events, (std::vector<std::string>{"drives free", "menu off", "LOGOUT", "keyboard blocked", "browser off"}));
        QCOMPARE(pc.storedProfile().text(3), std::string("0000000000000000010000"));

        // Without a master connection the PC stays on, the keyboard stays blocked.
        PupilPc offline(FirstBasePort + 180);
        offline.masterConnected = false;
        offline.apply(tree);
        QCOMPARE(offline.power.powerOffs, 0);
        QVERIFY(offline.lock.isOn(LockSwitch::KeyboardHook));
        QCOMPARE(offline.storedProfile().text(3), std::string("0000000000000000010000"));
    }

    void startProfileIsOnlyStored()
    {
        PupilPc pc(FirstBasePort + 200);
        pc.folder.writeRestore(true, false, true, false);
        pc.settings.LoadSettings();
        TreeList tree = profileWith(flagsOf({Restriction::AltTab, Restriction::Internet}));
        RestrictionProfile::setCommand(tree, "STARTDEFAULT");
        pc.apply(tree);
        QVERIFY(pc.lock.calls.empty());
        QVERIFY(pc.lockScreen.calls.empty());
        QVERIFY(pc.events.empty());
        const TreeList stored = pc.storedProfile("default.dat");
        QCOMPARE(stored.text(0), std::string("Restrict"));
        QCOMPARE(stored.text(3), tree.text(3));
        QCOMPARE(pc.restoreIni().value("CONNECT", "Default"), std::optional<std::string>("1"));
        QCOMPARE(pc.settings.Default, false); // the running agent keeps its value
        pc.waitForFirewall();
    }

    void noProfileLiftsEverythingAndStillFollowsTheBrowser()
    {
        const int base = test::freeBasePort(FirstBasePort + 220, 1, 10, {10});
        FakeFirewallService service(base);
        PupilPc pc(base);
        TreeList tree = profileWith(flagsOf({Restriction::Internet, Restriction::AltTab}));
        RestrictionProfile::setCommand(tree, "NO PROFILE");
        tree.rows[0].setValue(2, "110000001");
        tree.rows[0].setValue(3, "http://schule.example/");
        pc.apply(tree);
        QCOMPARE(pc.lock.calls, ResetCalls);
        QCOMPARE(pc.events.back(), std::string("browser:110000001 http://schule.example/"));
        pc.waitForFirewall();
        QTRY_COMPARE(service.commands(), (Commands{{0}}));
    }

    void restoreSwitchesComeFromRowsFourAndFive()
    {
        struct Case {
            const char* name;
            std::vector<std::string> rows;
            std::optional<std::string> autoReset, autoRestore;
        };
        const Case cases[] = {
            {"eight rows", {"Restrict", "Client", "x", "0", "1", "1", "0", "0"}, "1", "1"},
            {"five rows", {"Restrict", "Client", "x", "0", "1"}, "1", "0"},
            {"other texts", {"Restrict", "Client", "x", "0", "ja", "True"}, "0", "0"},
            {"four rows", {"Restrict", "Client", "x", "0"}, std::nullopt, std::nullopt},
        };
        int base = FirstBasePort + 240;
        for (const Case& c : cases) {
            PupilPc pc(base += 20);
            pc.settings.AutoRestore = true;
            pc.settings.AutoReset = true;
            TreeList tree;
            for (const std::string& row : c.rows)
                tree.addRow(row);
            pc.apply(tree);
            const IniFile ini = pc.restoreIni();
            QVERIFY2(ini.value("CONNECT", "AutoReset") == c.autoReset, c.name);
            QVERIFY2(ini.value("CONNECT", "AutoRestore") == c.autoRestore, c.name);
            QCOMPARE(pc.settings.AutoReset, c.autoReset == std::optional<std::string>("1"));
            QCOMPARE(pc.settings.AutoRestore, c.autoRestore == std::optional<std::string>("1"));
            if (c.autoRestore) // AutoRestore is written first
                QVERIFY(ini.keyNames("CONNECT").front() == "AutoRestore");
        }
    }

    void theOtherSwitchesReachTheirParts()
    {
        PupilPc pc(FirstBasePort + 340);
        TreeList tree = profileWith(flagsOf({Restriction::ReplaceStartMenu, Restriction::Screen, Restriction::MultimediaKeys,
                                             Restriction::RemovableMedia}),
                                    {"/opt/a.desktop", "/opt/b.desktop"});
        tree.rows[0].setValue(1, "Pause \xE4 Ende"); // the lock text travels in code page 1252
        pc.apply(tree);
        QCOMPARE(pc.events, (std::vector<std::string>{"drives free", "menu off", "menu:2", "drives locked", "browser off"}));
        QCOMPARE(pc.lockScreen.calls, (std::vector<QString>{"hide", QString::fromUtf8("show:Pause ä Ende")}));
        QCOMPARE(pc.lock.calls, resetThen({"noLeaveSession=1", "ShellHook=1"}));

        // The offline reset keeps the lock screen, and with it the lock of the way out of the session.
        pc.lock.calls.clear();
        pc.applier->liftAllRestrictions();
        QVERIFY(pc.lock.isOn(LockSwitch::LeaveSession));
        QCOMPARE(pc.lock.calls.back(), std::string("noLeaveSession=1"));
    }

    void offlineResetReleasesLocksButNotScreenBrowserOrFirewall()
    {
        PupilPc pc(FirstBasePort + 360);
        pc.applier->liftAllRestrictions();
        QCOMPARE(pc.lock.calls, (std::vector<std::string>{"KeyboardHook=0", "RestoreAll", "ShellHook=0", "RestoreAll"}));
        QCOMPARE(pc.events, (std::vector<std::string>{"menu off", "drives free"}));
        QVERIFY(pc.lockScreen.calls.empty());
        QVERIFY(pc.firewall->isIdle());
    }

    void aBlockThatDoesNotLoadAppliesNothing()
    {
        const int base = test::freeBasePort(FirstBasePort + 380, 1, 10, {10});
        FakeFirewallService service(base);
        PupilPc pc(base);
        TreeManager documents;
        WorkQueue queue;
        ClientHooks hooks;
        pc.applier->registerWith(hooks, documents);
        RestrictionIntake intake(pc.settings, documents, queue, hooks, [](const QString&) {});
        const std::string good = TreeListStream::write(profileWith(flagsOf({Restriction::AltTab})));
        pc.folder.writeDataFile("restrict.dat", good);

        QVERIFY(!intake.receive(good.substr(0, good.size() - 3)));
        QTest::qWait(200);
        QVERIFY(pc.lock.calls.empty());
        QVERIFY(service.idle());
        QCOMPARE(test::readFile(pc.folder.dataFile("restrict.dat")), good);

        QVERIFY(intake.receive(good));
        QTRY_COMPARE(pc.lock.calls, resetThen({"noAltTab=1"}));
        pc.waitForFirewall();
    }
};

QTEST_MAIN(ProfileApplierTest)
#include "ProfileApplierTest.moc"
