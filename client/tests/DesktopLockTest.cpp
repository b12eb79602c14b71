// The whole road on a pupil PC: a profile arrives on `RestrictionPort`, the agent stores and
// applies it on a real (private) X display with the X11 lock and the lock screen, the firewall
// service hears the Internet lock, and an all-'0' profile frees the desktop again.
#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeFirewallService.h"
#include "client/tests/FreeBasePort.h"
#include "client/ui/ProfileServices.h"
#include "client/ui/TrayLayer.h"
#include "common/BlockParser.h"
#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"
#include "client/tests/PrivateDisplayMain.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/X11TestUser.h"

#include <QApplication>
#include <QTcpSocket>
#include <QTest>

#include <X11/keysym.h>

#include <filesystem>

using namespace varnel;
using namespace varnel::client;
using varnel::testing::X11ProbeWindow;
using varnel::testing::X11TestUser;
using varnel::testing::X11TypedWindow;

namespace {

using Commands = std::vector<std::vector<qint32>>;

// What the master's console sends: a profile for this client with the given flags and programs
// of its start menu.
void sendProfile(int basePort, const RestrictionFlags& flags, std::vector<std::string> menuPrograms = {})
{
    RestrictionProfile::Content content;
    content.menuPrograms = std::move(menuPrograms);
    content.lockAndBrowser = RestrictionProfile::LockAndBrowser{"Pause", "00000000", ""};
    content.clientIdent = test::ClientFolder::ClientGUID;
    content.flags = flags;
    QTcpSocket master;
    master.connectToHost(QHostAddress::LocalHost, quint16(basePort + 5));
    QVERIFY(master.waitForConnected(2000));
    const std::string block = encodeBlock(TreeListStream::write(RestrictionProfile::build(content)));
    master.write(block.data(), qint64(block.size()));
    QVERIFY(master.waitForBytesWritten(2000));
    master.disconnectFromHost();
}

RestrictionFlags flagsOf(std::initializer_list<Restriction> on)
{
    RestrictionFlags flags = RestrictionFlags::allOff();
    for (Restriction r : on)
        flags.set(r, true);
    return flags;
}

} // namespace

class DesktopLockTest : public QObject {
    Q_OBJECT
public:
    explicit DesktopLockTest(std::string display) : display_(std::move(display)) {}

private slots:
    void aProfileLocksTheDesktopAndAnEmptyOneFreesIt()
    {
        const int basePort = test::freeBasePort(47600, 20, 5, {1, 5, 9, 10});
        test::ClientFolder folder(basePort);
        folder.writeRestore(false, false, false, false); // no offline profile gets in between
        const auto systemRoot = std::filesystem::path(folder.path().toStdString()) / "system";
        TMainObject settings(folder.path());
        ClientAgentOptions options;
        options.listenAddress = QHostAddress("127.0.0.1");
        ClientAgent agent(settings, options);
        test::FakeFirewallService firewall(basePort);
        X11TestUser desk(display_);
        X11TypedWindow panel(display_, "_NET_WM_WINDOW_TYPE_DOCK", 0, 994);
        X11ProbeWindow probe(display_, 100, 100, 300, 200, 0xFFFFFF);
        auto services = std::make_unique<ProfileServices>(agent, ProfileServices::Options{display_, systemRoot, DesktopSessionKind::X11});
        agent.firstActivation();
        QTRY_VERIFY(agent.serversListening());
        // What the lock says of its own effect is what the master hears of the PC.
        QVERIFY(services->x11Lock());
        emit services->x11Lock()->lockEffectChanged(false);
        QVERIFY(agent.pcWarnings().isSet(PcWarning::LockIncomplete));
        emit services->x11Lock()->lockEffectChanged(true);
        QVERIFY(!agent.pcWarnings().isSet(PcWarning::LockIncomplete));

        sendProfile(basePort, flagsOf({Restriction::AltTab, Restriction::Taskbar, Restriction::Internet}));
        QTRY_VERIFY(!panel.isMapped());
        QTRY_COMPARE(firewall.commands(), (Commands{{0}, {1}}));
        probe.focus();
        desk.press({XK_Alt_L, XK_Tab});
        desk.press({XK_z});
        QCOMPARE(probe.typedText(200), std::string("z"));
        QCOMPARE(TreeListStream::parse(test::readFile(folder.dataFile("restrict.dat"))).text(3),
                 std::string("1000000010000000000100"));
        {
            // A panel that starts while the taskbar is locked is hidden as soon as it shows.
            X11TypedWindow latePanel(display_, "_NET_WM_WINDOW_TYPE_DOCK", 0, 0);
            QTRY_VERIFY(!latePanel.isMapped());
        }

        sendProfile(basePort, flagsOf({Restriction::Screen}));
        QTRY_VERIFY(panel.isMapped());
        TDisableScreenDlg* lockScreen = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            lockScreen = lockScreen ? lockScreen : qobject_cast<TDisableScreenDlg*>(window);
        QVERIFY(lockScreen);
        QTRY_VERIFY(lockScreen->isVisible() && lockScreen->holdsInput());
        desk.press({XK_a});
        QCOMPARE(probe.typedText(200), std::string());

        // From the lock screen straight to the keyboard lock: the keyboard is taken over as soon as
        // the lock screen lets go of it.
        sendProfile(basePort, flagsOf({Restriction::Keyboard}));
        QTRY_VERIFY(!lockScreen->isVisible());
        QTRY_VERIFY(!lockScreen->holdsInput());
        QTRY_VERIFY(!desk.canTakeKeyboard());
        QVERIFY(desk.canTakeMouse());
        probe.focus();
        desk.press({XK_a});
        QCOMPARE(probe.typedText(200), std::string());

        sendProfile(basePort, RestrictionFlags::allOff());
        QTRY_VERIFY(desk.canTakeKeyboard()); // the lock screen has let go at the server
        QTRY_COMPARE(firewall.commands(), (Commands{{0}, {1}, {0}, {0}, {0}}));
        probe.focus();
        desk.press({XK_Alt_L, XK_Tab});
        desk.press({XK_z});
        QCOMPARE(probe.typedText(200), std::string("<Tab>z"));

        // The agent's end lifts whatever the last profile locked.
        sendProfile(basePort, flagsOf({Restriction::Desktop, Restriction::Taskbar}));
        QTRY_VERIFY(!panel.isMapped());
        services.reset();
        QVERIFY(panel.isMapped());
        // A profile that arrives after that finds nothing plugged in, and nothing happens.
        sendProfile(basePort, flagsOf({Restriction::Taskbar}));
        QTRY_COMPARE(TreeListStream::parse(test::readFile(folder.dataFile("restrict.dat"))).text(3),
                     std::string("0000000010000000000000"));
        QTest::qWait(100);
        QVERIFY(panel.isMapped());
    }

    void aProfileGivesTheStartMenuAndLocksRemovableMedia()
    {
        const int basePort = test::freeBasePort(47800, 20, 5, {1, 5, 9, 10});
        test::ClientFolder folder(basePort);
        folder.writeRestore(false, false, false, false);
        TMainObject settings(folder.path());
        ClientAgentOptions options;
        options.listenAddress = QHostAddress("127.0.0.1");
        ClientAgent agent(settings, options);
        X11TypedWindow panel(display_, "_NET_WM_WINDOW_TYPE_DOCK", 0, 994);
        // The PC's drives: an empty sysfs, so nothing real is touched; the flag file of the test.
        const std::filesystem::path root(folder.path().toStdString());
        std::filesystem::create_directories(root / "sys" / "block");
        ProfileServices::Options where{display_, root / "system", DesktopSessionKind::X11};
        where.removableMedia.sysfs = root / "sys";
        where.removableMedia.flagFile = root / "run" / "removable-media-locked";
        auto services = std::make_unique<ProfileServices>(agent, where);
        agent.firstActivation();
        QTRY_VERIFY(agent.serversListening());

        sendProfile(basePort, flagsOf({Restriction::ReplaceStartMenu, Restriction::RemovableMedia}), {"/bin/true"});
        QTRY_VERIFY(services->startMenu().logic().isOn());
        QCOMPARE(services->startMenu().ReplaceMenu().actions().last()->text(), QStringLiteral("PC herunterfahren"));
        QTRY_VERIFY(!panel.isMapped());
        QVERIFY(!services->startMenu().startButtons().empty());
        QVERIFY(std::filesystem::exists(where.removableMedia.flagFile));
        QVERIFY(services->driveLock().DriveTimer().isActive());

        sendProfile(basePort, RestrictionFlags::allOff());
        QTRY_VERIFY(!services->startMenu().logic().isOn());
        QTRY_VERIFY(panel.isMapped());
        QVERIFY(services->startMenu().startButtons().empty());
        QVERIFY(!std::filesystem::exists(where.removableMedia.flagFile));
        QVERIFY(!services->driveLock().DriveTimer().isActive());

        // The agent's end frees the drives also when the last profile locked them.
        sendProfile(basePort, flagsOf({Restriction::RemovableMedia}));
        QTRY_VERIFY(std::filesystem::exists(where.removableMedia.flagFile));
        services.reset();
        QVERIFY(!std::filesystem::exists(where.removableMedia.flagFile));
    }

    void aWaylandSessionIsNotLockedAndSaysSo()
    {
        test::ClientFolder folder(47690);
        TMainObject settings(folder.path());
        settings.LoadSettings();
        settings.ISDEBUG = true;
        ClientAgent agent(settings);
        X11ProbeWindow probe(display_, 100, 100, 300, 200, 0xFFFFFF);
        X11TestUser desk(display_);
        ProfileServices services(agent, ProfileServices::Options{display_, {}, DesktopSessionKind::Wayland});
        QCOMPARE(services.lockNotice(), ProfileServices::WaylandNotice);
        QVERIFY(!services.lock().setSwitch(LockSwitch::AltTab, true));
        probe.focus();
        desk.press({XK_Alt_L, XK_Tab});
        QCOMPARE(probe.typedText(200), std::string("<Tab>")); // no grab was made on the X display
        QVERIFY(QString::fromStdString(test::readFile(folder.file("execerror.txt")))
                    .contains("WORKSTATION LOCK - " + ProfileServices::WaylandNotice));

        TrayLayer tray(TrayLayer::Host::StandIn);
        tray.setNotice(services.lockNotice());
        tray.show(TrayState::active());
        QCOMPARE(tray.standIn()->toolTip(), "Varnel - Aktiv!\n" + ProfileServices::WaylandNotice);
    }

private:
    std::string display_;
};

VARNEL_PRIVATE_DISPLAY_TEST_MAIN(DesktopLockTest)

#include "DesktopLockTest.moc"
