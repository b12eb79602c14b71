// The X11 workstation lock against a private Xvfb server: keys and clicks injected through XTest,
// a fake panel and desktop, and a systemd unit folder of its own for Ctrl+Alt+Del.
#include "platform/SystemdCtrlAltDel.h"
#include "platform/testing/LockedCombinations.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/X11TestUser.h"
#include "platform/testing/XvfbServer.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/X11WorkstationLock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>

using namespace varnel;
using varnel::testing::X11ProbeWindow;
using varnel::testing::X11TestUser;
using varnel::testing::X11TypedWindow;
using varnel::testing::XvfbServer;

namespace {

std::filesystem::path freshFolder(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / ("varnel-lock-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The keycode that gives `key`, as a new connection reads the server's keymap now (0: none).
unsigned keycodeNow(const std::string& display, KeySym key)
{
    X11Display reader(display);
    return XKeysymToKeycode(reader.get(), key);
}

// Runs the program's event loop until `done` holds, for at most three seconds.
template <typename Condition>
bool processEventsUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

class X11WorkstationLockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbServer(1280, 1024, 150, 159); }
    static void TearDownTestSuite() { delete server; }
    static XvfbServer* server;
};
XvfbServer* X11WorkstationLockTest::server = nullptr;

TEST_F(X11WorkstationLockTest, LockedCombinationsNeverReachTheFocusedWindowAndAreBackAfterTheLift)
{
    X11ProbeWindow probe(server->name(), 100, 100, 300, 200, 0xFFFFFF);
    X11TestUser keyboard(server->name());
    X11WorkstationLock lock({server->name(), {}, nullptr});
    // Num Lock on for the second round: the grabs hold for every lock-modifier variant.
    for (bool numLock : {false, true}) {
        if (numLock)
            keyboard.press({XK_Num_Lock});
        for (const auto& c : varnel::testing::lockedCombinations) {
            const std::string name(lockSwitchName(c.lock));
            probe.focus();
            ASSERT_TRUE(lock.setSwitch(c.lock, true)) << name;
            keyboard.press(c.keys);
            keyboard.press({XK_z});
            EXPECT_EQ(probe.typedText(150), "z") << name << " numlock " << numLock;

            ASSERT_TRUE(lock.setSwitch(c.lock, false)) << name;
            keyboard.press(c.keys);
            keyboard.press({XK_z});
            const std::string text = probe.typedText(150);
            EXPECT_GT(text.size(), 1u) << name << ": " << text;
            EXPECT_EQ(text.back(), 'z') << name;
        }
    }
    keyboard.press({XK_Num_Lock});
}

TEST_F(X11WorkstationLockTest, PlainKeysPassUnlessTheKeyboardIsLocked)
{
    X11ProbeWindow probe(server->name(), 100, 100, 300, 200, 0xFFFFFF);
    X11TestUser keyboard(server->name());
    X11WorkstationLock lock({server->name(), {}, nullptr});
    probe.focus();
    ASSERT_TRUE(lock.setSwitch(LockSwitch::AltTab, true));
    keyboard.press({XK_a});
    EXPECT_EQ(probe.typedText(150), "a");

    ASSERT_TRUE(lock.setSwitch(LockSwitch::KeyboardHook, true));
    keyboard.press({XK_a});
    keyboard.press({XK_Shift_L, XK_b});
    EXPECT_EQ(probe.typedText(150), "");

    lock.restoreAll();
    EXPECT_FALSE(lock.isOn(LockSwitch::KeyboardHook));
    EXPECT_FALSE(lock.isOn(LockSwitch::AltTab));
    probe.focus();
    keyboard.press({XK_a});
    keyboard.press({XK_Alt_L, XK_Tab});
    const std::string text = probe.typedText(150);
    EXPECT_EQ(text.substr(0, 1), "a");
    EXPECT_GT(text.size(), 1u);
}

TEST_F(X11WorkstationLockTest, RightButtonIsSwallowedLeftButtonIsNot)
{
    X11ProbeWindow probe(server->name(), 100, 100, 300, 200, 0xFFFFFF);
    X11TestUser input(server->name());
    X11WorkstationLock lock({server->name(), {}, nullptr});
    ASSERT_TRUE(lock.setSwitch(LockSwitch::RightButton, true));
    input.click(150, 150, 3);
    EXPECT_FALSE(probe.nextClick(150));
    input.click(150, 150, 1);
    const auto left = probe.nextClick(500);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->button, 1);

    ASSERT_TRUE(lock.setSwitch(LockSwitch::RightButton, false));
    input.click(150, 150, 3);
    const auto right = probe.nextClick(500);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->button, 3);
}

TEST_F(X11WorkstationLockTest, PanelsStayHiddenWhileAnyOfTheirSwitchesIsOn)
{
    X11TypedWindow panel(server->name(), "_NET_WM_WINDOW_TYPE_DOCK");
    X11TypedWindow desktop(server->name(), "_NET_WM_WINDOW_TYPE_DESKTOP");
    X11TypedWindow normal(server->name(), "_NET_WM_WINDOW_TYPE_NORMAL");
    X11WorkstationLock lock({server->name(), {}, nullptr});

    for (LockSwitch which : {LockSwitch::Taskbar, LockSwitch::StartButton, LockSwitch::TaskTray, LockSwitch::TaskLinks}) {
        ASSERT_TRUE(lock.setSwitch(which, true));
        EXPECT_FALSE(panel.isMapped()) << lockSwitchName(which);
        EXPECT_TRUE(desktop.isMapped());
        ASSERT_TRUE(lock.setSwitch(which, false));
        EXPECT_TRUE(panel.isMapped()) << lockSwitchName(which);
    }

    lock.setSwitch(LockSwitch::Taskbar, true);
    lock.setSwitch(LockSwitch::TaskTray, true);
    lock.setSwitch(LockSwitch::Taskbar, false);
    EXPECT_FALSE(panel.isMapped()); // the tray still asks for it
    lock.setSwitch(LockSwitch::TaskTray, false);
    EXPECT_TRUE(panel.isMapped());

    lock.setSwitch(LockSwitch::Desktop, true);
    EXPECT_FALSE(desktop.isMapped());
    EXPECT_TRUE(panel.isMapped());
    EXPECT_TRUE(normal.isMapped());
    lock.restoreAll();
    EXPECT_TRUE(desktop.isMapped());
}

TEST_F(X11WorkstationLockTest, CtrlAltDelMasksTheSystemdTargetOfItsRoot)
{
    const auto root = freshFolder("cad");
    const SystemdCtrlAltDel target(root);
    X11WorkstationLock lock({server->name(), root / "lock.state", &target});
    ASSERT_TRUE(lock.setSwitch(LockSwitch::CtrlAltDel, true));
    EXPECT_TRUE(target.isMasked());
    ASSERT_TRUE(lock.setSwitch(LockSwitch::CtrlAltDel, false));
    EXPECT_FALSE(target.isMasked());
    std::filesystem::remove_all(root);
}

TEST_F(X11WorkstationLockTest, ANewInstanceUndoesWhatACrashedOneLeftBehind)
{
    const auto root = freshFolder("crash");
    const SystemdCtrlAltDel target(root);
    X11TypedWindow panel(server->name(), "_NET_WM_WINDOW_TYPE_DOCK");
    X11TypedWindow desktop(server->name(), "_NET_WM_WINDOW_TYPE_DESKTOP");
    const X11WorkstationLock::Options options{server->name(), root / "lock.state", &target};

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The crashing agent: locks, then ends without any clean-up.
        auto* lock = new X11WorkstationLock(options);
        const bool done = lock->setSwitch(LockSwitch::Taskbar, true) && lock->setSwitch(LockSwitch::Desktop, true)
                       && lock->setSwitch(LockSwitch::CtrlAltDel, true);
        _exit(done ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(panel.isMapped());
    EXPECT_FALSE(desktop.isMapped());
    EXPECT_TRUE(target.isMasked());

    X11WorkstationLock next(options);
    EXPECT_TRUE(panel.isMapped());
    EXPECT_TRUE(desktop.isMapped());
    EXPECT_FALSE(target.isMasked());
    std::filesystem::remove_all(root);
}

TEST_F(X11WorkstationLockTest, TheKeysThatLeaveTheSessionAreOutOfTheKeymapWhileTheirLocksAreOn)
{
    // The lock reacts to keymaps other programs load through its event loop.
    int argc = 1;
    char name[] = "lock-test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    X11Display reader(server->name());
    const X11Keymap keymap(reader.get());
    ASSERT_TRUE(keymap.available());
    const int stock = keymap.sessionExitActions(); // Ctrl+Alt+F1..F12 switch to the text consoles
    ASSERT_EQ(stock, 12);

    X11WorkstationLock lock({server->name(), {}, nullptr});
    for (LockSwitch which : {LockSwitch::KeyboardHook, LockSwitch::CtrlAltDel, LockSwitch::LeaveSession}) {
        ASSERT_TRUE(lock.setSwitch(which, true)) << lockSwitchName(which);
        EXPECT_EQ(keymap.sessionExitActions(), 0) << lockSwitchName(which);
        ASSERT_TRUE(lock.setSwitch(which, false)) << lockSwitchName(which);
        EXPECT_EQ(keymap.sessionExitActions(), stock) << lockSwitchName(which);
    }

    // Two locks on: lifting one keeps the way out locked.
    ASSERT_TRUE(lock.setSwitch(LockSwitch::CtrlAltDel, true));
    ASSERT_TRUE(lock.setSwitch(LockSwitch::LeaveSession, true));
    ASSERT_TRUE(lock.setSwitch(LockSwitch::CtrlAltDel, false));
    EXPECT_EQ(keymap.sessionExitActions(), 0);

    // A pupil loads a keymap of its own, here one where Ctrl+Alt+Backspace ends the X server: it
    // loses its way out at once as well.
    ASSERT_EQ(std::system(("setxkbmap -display " + server->name() + " -option terminate:ctrl_alt_bksp").c_str()), 0);
    EXPECT_TRUE(processEventsUntil([&] { return keymap.sessionExitActions() == 0; }));

    // Lifted: every console switch is back, and ending the server with the map that asks for it.
    ASSERT_TRUE(lock.setSwitch(LockSwitch::LeaveSession, false));
    EXPECT_EQ(keymap.sessionExitActions(), stock + 1);
    ASSERT_EQ(std::system(("setxkbmap -display " + server->name() + " -option").c_str()), 0);
    EXPECT_EQ(keymap.sessionExitActions(), stock);
}

TEST_F(X11WorkstationLockTest, ASingleKeyAnotherProgramGrabbedIsTakenOutOfTheKeymapWhileLocked)
{
    const unsigned windowsKey = keycodeNow(server->name(), XK_Super_L);
    const unsigned muteKey = keycodeNow(server->name(), XF86XK_AudioMute);
    ASSERT_NE(windowsKey, 0u);
    ASSERT_NE(muteKey, 0u);
    // Another program, a desktop's shortcut daemon say, grabbed the keys first.
    X11Display other(server->name());
    const Window root = DefaultRootWindow(other.get());
    XGrabKey(other.get(), windowsKey, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
    XGrabKey(other.get(), muteKey, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
    XSync(other.get(), False);

    const std::filesystem::path folder = freshFolder("taken");
    {
        X11WorkstationLock lock({server->name(), folder / "lock.state", nullptr});
        ASSERT_TRUE(lock.setSwitch(LockSwitch::WinKeys, true));
        ASSERT_TRUE(lock.setSwitch(LockSwitch::ShellHook, true));
        EXPECT_EQ(keycodeNow(server->name(), XK_Super_L), 0u);
        EXPECT_EQ(keycodeNow(server->name(), XF86XK_AudioMute), 0u);
        EXPECT_NE(keycodeNow(server->name(), XK_Super_R), 0u); // this one the lock grabbed itself

        ASSERT_TRUE(lock.setSwitch(LockSwitch::WinKeys, false));
        EXPECT_EQ(keycodeNow(server->name(), XK_Super_L), windowsKey);
        EXPECT_EQ(keycodeNow(server->name(), XF86XK_AudioMute), 0u);

        ASSERT_TRUE(lock.setSwitch(LockSwitch::ShellHook, false));
        EXPECT_EQ(keycodeNow(server->name(), XF86XK_AudioMute), muteKey);
    }

    // An agent dies with a key taken out: the next one gives it back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* crashing = new X11WorkstationLock({server->name(), folder / "lock.state", nullptr});
        _exit(crashing->setSwitch(LockSwitch::ShellHook, true) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(keycodeNow(server->name(), XF86XK_AudioMute), 0u);
    {
        X11WorkstationLock next({server->name(), folder / "lock.state", nullptr});
        EXPECT_EQ(keycodeNow(server->name(), XF86XK_AudioMute), muteKey);
    }
    XUngrabKey(other.get(), AnyKey, AnyModifier, root);
    XSync(other.get(), False);
    std::filesystem::remove_all(folder);
}
