// The lock screen on a private Xvfb server: it covers the screen, holds keyboard and mouse so no
// key reaches the window that had the focus, and lets go again when hidden; kept by the X11
// workstation lock, a window another program destroys is made anew, and a lock set again shows.
#include "client/ui/TDisableScreenDlg.h"
#include "client/tests/PrivateDisplayMain.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/X11TestUser.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11WorkstationLock.h"

#include <QLabel>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace varnel;
using namespace varnel::client;
using varnel::testing::X11ProbeWindow;
using varnel::testing::X11TestUser;
using varnel::testing::X11WindowManager;


class LockScreenTest : public QObject {
    Q_OBJECT
public:
    explicit LockScreenTest(std::string display) : display_(std::move(display)) {}

private slots:
    void coversTheScreenAndHoldsTheInputUntilHidden()
    {
        X11ProbeWindow probe(display_, 100, 100, 300, 200, 0xFFFFFF);
        X11TestUser other(display_);
        TDisableScreenDlg lockScreen;

        lockScreen.showLock(QString::fromUtf8("Bitte schaut nach vorne – gleich geht es weiter"));
        QTRY_VERIFY(lockScreen.holdsInput());
        QCOMPARE(lockScreen.geometry(), QRect(0, 0, 1280, 1024));
        QVERIFY(lockScreen.isVisible());
        const auto* label = lockScreen.findChild<QLabel*>("Label1");
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8("Bitte schaut nach vorne – gleich geht es weiter"));
        QVERIFY(label->wordWrap());

        probe.focus();
        other.press({XK_a});
        QCOMPARE(probe.typedText(150), std::string());
        QVERIFY(!other.canTakeKeyboard());
        QVERIFY(!other.canTakeMouse());

        lockScreen.hideLock();
        QTRY_VERIFY(!lockScreen.isVisible());
        QTRY_VERIFY(other.canTakeKeyboard());
        QVERIFY(other.canTakeMouse());
        probe.focus();
        other.press({XK_b});
        QCOMPARE(probe.typedText(300), std::string("b"));
    }

    void showingAgainTakesTheNewText()
    {
        TDisableScreenDlg lockScreen;
        lockScreen.showLock("eins");
        QTRY_VERIFY(lockScreen.holdsInput());
        lockScreen.showLock("zwei");
        QCOMPARE(lockScreen.findChild<QLabel*>("Label1")->text(), QString("zwei"));
        // An empty text is no blank dark screen: it says that the screen is locked.
        for (const char* empty : {"", "  "}) {
            lockScreen.showLock(QString::fromLatin1(empty));
            QCOMPARE(lockScreen.findChild<QLabel*>("Label1")->text(), TDisableScreenDlg::LockedText);
        }
        QVERIFY(lockScreen.holdsInput());
        lockScreen.hideLock();
        lockScreen.hideLock(); // hiding twice is harmless
        QVERIFY(!lockScreen.isVisible());
    }

    void aDestroyedLockScreenIsMadeAnewAndALockSetAgainShows()
    {
        X11WindowManager desktop(display_, "openbox");
        X11WorkstationLock::Options where;
        where.display = display_;
        X11WorkstationLock keeper(where);
        TDisableScreenDlg lockScreen;
        lockScreen.keepBy(&keeper);
        lockScreen.showLock("Pause");
        QTRY_VERIFY(lockScreen.holdsInput());
        X11Display pupil(display_); // any client may destroy or move any window
        X11TestUser other(display_);

        const WId first = lockScreen.winId();
        XDestroyWindow(pupil.get(), first);
        XSync(pupil.get(), False);
        QTRY_VERIFY(lockScreen.winId() != first && other.seesOnTopOverTheScreen(lockScreen.winId()));
        QTRY_VERIFY(lockScreen.holdsInput());
        QVERIFY(!other.canTakeKeyboard());
        QCOMPARE(lockScreen.findChild<QLabel*>("Label1")->text(), QString("Pause"));

        // Set again while on, after its window was moved away: it shows.
        XMoveWindow(pupil.get(), lockScreen.winId(), 5000, 5000);
        XSync(pupil.get(), False);
        lockScreen.showLock("Pause");
        QTRY_VERIFY(other.seesOnTopOverTheScreen(lockScreen.winId()));

        // Lifted and set again: a new window shows, whatever was done to the old one.
        lockScreen.hideLock();
        QTRY_VERIFY(other.canTakeKeyboard());
        lockScreen.showLock("Weiter");
        QTRY_VERIFY(other.seesOnTopOverTheScreen(lockScreen.winId()));
        QTRY_VERIFY(lockScreen.holdsInput());
        lockScreen.hideLock();
    }

private:
    std::string display_;
};

VARNEL_PRIVATE_DISPLAY_TEST_MAIN(LockScreenTest)

#include "LockScreenTest.moc"
