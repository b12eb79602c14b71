// The lock screen on a private Xvfb server: it covers the screen, holds keyboard and mouse so no
// key reaches the window that had the focus, and lets go again when hidden.
#include "client/ui/TDisableScreenDlg.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/XvfbServer.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace varnel;
using varnel::testing::X11ProbeWindow;

namespace {

// Another program on the same display: its keys and its attempts to take the input devices.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~OtherProgram() { XCloseDisplay(display_); }

    void type(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }
    bool canTakeKeyboard()
    {
        const bool taken = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                                         CurrentTime) == GrabSuccess;
        XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
        return taken;
    }
    bool canTakeMouse()
    {
        const bool taken = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
        return taken;
    }

private:
    Display* display_;
};

} // namespace

class LockScreenTest : public QObject {
    Q_OBJECT
public:
    explicit LockScreenTest(std::string display) : display_(std::move(display)) {}

private slots:
    void coversTheScreenAndHoldsTheInputUntilHidden()
    {
        X11ProbeWindow probe(display_, 100, 100, 300, 200, 0xFFFFFF);
        OtherProgram other(display_);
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
        other.type(XK_a);
        QCOMPARE(probe.typedText(150), std::string());
        QVERIFY(!other.canTakeKeyboard());
        QVERIFY(!other.canTakeMouse());

        lockScreen.hideLock();
        QTRY_VERIFY(!lockScreen.isVisible());
        QTRY_VERIFY(other.canTakeKeyboard());
        QVERIFY(other.canTakeMouse());
        probe.focus();
        other.type(XK_b);
        QCOMPARE(probe.typedText(300), std::string("b"));
    }

    void showingAgainTakesTheNewText()
    {
        TDisableScreenDlg lockScreen;
        lockScreen.showLock("eins");
        QTRY_VERIFY(lockScreen.holdsInput());
        lockScreen.showLock("zwei");
        QCOMPARE(lockScreen.findChild<QLabel*>("Label1")->text(), QString("zwei"));
        QVERIFY(lockScreen.holdsInput());
        lockScreen.hideLock();
        lockScreen.hideLock(); // hiding twice is harmless
        QVERIFY(!lockScreen.isVisible());
    }

private:
    std::string display_;
};

int main(int argc, char** argv)
{
    // A display of its own: the lock takes keyboard and mouse of the whole display.
    varnel::testing::XvfbServer server(1280, 1024, 150, 159);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", QByteArray::fromStdString(server.name()));
    QApplication app(argc, argv);
    LockScreenTest test(server.name());
    return QTest::qExec(&test, argc, argv);
}

#include "LockScreenTest.moc"
