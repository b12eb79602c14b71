// The X11 workstation lock under the window managers of real desktops (openbox, xfwm4), each on a
// private Xvfb: they grab Alt+Tab and Alt+F4 (openbox also Alt+Esc) themselves, and every key
// combination lock must still hold: no window switch, no window closed, nothing typed.
#include "platform/testing/LockedCombinations.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/X11TestUser.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/testing/XvfbServer.h"
#include "platform/x11/X11WorkstationLock.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <memory>

using namespace varnel;
using varnel::testing::X11ProbeWindow;
using varnel::testing::X11TestUser;
using varnel::testing::X11WindowManager;
using varnel::testing::XvfbServer;

namespace {

// Between key events, as a person's hands leave them.
constexpr int PauseMs = 30;

} // namespace

class X11WorkstationLockWindowManagerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        server = std::make_unique<XvfbServer>(1280, 1024, 190, 199);
        manager = std::make_unique<X11WindowManager>(server->name(), GetParam());
    }
    void TearDown() override
    {
        manager.reset();
        server.reset();
    }

    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<X11WindowManager> manager;
};

TEST_P(X11WorkstationLockWindowManagerTest, EveryCombinationLockHoldsAgainstTheWindowManager)
{
    X11ProbeWindow first(server->name(), 100, 100, 300, 200, 0xFFFFFF, X11ProbeWindow::Kind::Managed);
    X11ProbeWindow second(server->name(), 600, 400, 300, 200, 0xFFFF00, X11ProbeWindow::Kind::Managed);
    X11TestUser keyboard(server->name());

    // Unlocked, the window manager takes Alt+Tab and switches to the other window. A manager
    // that has only just started on a busy machine may grab its keys a moment after it announced
    // itself, so the press is tried a few times.
    ASSERT_TRUE(first.activate());
    for (int press = 0; press < 3 && !second.isActive(); ++press) {
        keyboard.press({XK_Alt_L, XK_Tab}, PauseMs);
        for (int attempt = 0; attempt < 100 && first.isActive(); ++attempt)
            usleep(20000);
    }
    ASSERT_TRUE(second.isActive()) << GetParam() << " did not switch windows on Alt+Tab";

    X11WorkstationLock lock({server->name(), {}, nullptr});
    for (const auto& c : varnel::testing::lockedCombinations) {
        const std::string name(lockSwitchName(c.lock));
        ASSERT_TRUE(first.activate()) << name;
        first.typedText(50);
        second.typedText(50);
        EXPECT_TRUE(lock.setSwitch(c.lock, true)) << name;
        keyboard.press(c.keys, PauseMs);
        keyboard.press({XK_z});
        EXPECT_EQ(first.typedText(200), "z") << name; // nothing typed, no request to close
        EXPECT_EQ(second.typedText(50), "") << name;
        EXPECT_TRUE(first.isActive()) << name;
        EXPECT_TRUE(lock.setSwitch(c.lock, false)) << name;
    }

    // Lifted, the window manager has Alt+Tab again, and Alt reaches programs again.
    ASSERT_TRUE(first.activate());
    keyboard.press({XK_Alt_L, XK_Tab}, PauseMs);
    for (int attempt = 0; attempt < 100 && first.isActive(); ++attempt)
        usleep(20000);
    EXPECT_TRUE(second.isActive());
}

TEST_P(X11WorkstationLockWindowManagerTest, OtherKeysStillReachTheWindowWhileTheLockHoldsAltTab)
{
    X11ProbeWindow window(server->name(), 100, 100, 300, 200, 0xFFFFFF, X11ProbeWindow::Kind::Managed);
    X11TestUser keyboard(server->name());
    X11WorkstationLock lock({server->name(), {}, nullptr});
    ASSERT_TRUE(window.activate());
    ASSERT_TRUE(lock.setSwitch(LockSwitch::AltTab, true));
    ASSERT_TRUE(lock.setSwitch(LockSwitch::AltF4, true));
    keyboard.press({XK_Alt_L, XK_Tab}, PauseMs);
    keyboard.press({XK_a});
    keyboard.press({XK_Shift_L, XK_b});
    keyboard.press({XK_Control_L, XK_c});
    EXPECT_EQ(window.typedText(200), "aBc");
    // One switch lifted, the other still holds Alt.
    ASSERT_TRUE(lock.setSwitch(LockSwitch::AltTab, false));
    keyboard.press({XK_Alt_L, XK_F4});
    keyboard.press({XK_z});
    EXPECT_EQ(window.typedText(200), "z");
    EXPECT_TRUE(window.isActive());
    lock.restoreAll();
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11WorkstationLockWindowManagerTest, ::testing::Values("openbox", "xfwm4"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
