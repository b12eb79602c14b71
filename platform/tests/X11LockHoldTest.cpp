// The lock against a pupil's program that fights it, on a private Xvfb under openbox: one that
// grabbed keyboard and pointer before the keyboard lock came, and one that raises an
// override-redirect window over the lock screen every 50 ms. Run as the pupil, the program is
// disconnected from the X server and the lock takes effect; run as another user, it stays, and the
// lock says that it lacks full effect, and that it has it again once the program ends.
#include "platform/testing/SystemTestUser.h"
#include "platform/testing/X11TestUser.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/testing/XvfbServer.h"
#include "platform/x11/X11WorkstationLock.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <X11/Xlib.h>

#include <memory>

using namespace varnel;
using varnel::testing::SystemTestUser;
using varnel::testing::X11TestUser;
using varnel::testing::X11WindowManager;
using varnel::testing::XvfbServer;

namespace {

// The agent's lock screen: an override-redirect window over the whole screen.
class LockScreenWindow {
public:
    explicit LockScreenWindow(const std::string& display) : display_(XOpenDisplay(display.c_str()))
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1280, 1024, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~LockScreenWindow() { XCloseDisplay(display_); }

    unsigned long id() const { return window_; }

    // Whether it is the topmost viewable window.
    bool isOnTop() const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        Window top = None;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
                top = children[i];
        }
        if (children)
            XFree(children);
        return top == window_;
    }

private:
    Display* display_;
    Window window_ = 0;
};

} // namespace

class X11LockHoldTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        server_ = std::make_unique<XvfbServer>(1280, 1024, 260, 269);
        manager_ = std::make_unique<X11WindowManager>(server_->name(), "openbox");
        pupil_ = std::make_unique<SystemTestUser>("lockhold");
    }

    void cleanupTestCase()
    {
        manager_.reset();
        server_.reset();
        pupil_.reset();
    }

    void aProgramThatKeepsTheLockAwayIsDisconnectedOnlyWhenItIsThePupils_data()
    {
        QTest::addColumn<QString>("fight");
        QTest::addColumn<bool>("asPupil");
        QTest::newRow("grab held before the keyboard lock, the pupil's") << "grab" << true;
        QTest::newRow("grab held before the keyboard lock, root's") << "grab" << false;
        QTest::newRow("window raised over the lock screen, the pupil's") << "cover" << true;
        QTest::newRow("window raised over the lock screen, root's") << "cover" << false;
    }

    void aProgramThatKeepsTheLockAwayIsDisconnectedOnlyWhenItIsThePupils()
    {
        QFETCH(QString, fight);
        QFETCH(bool, asPupil);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server_->name()));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList command{QStringLiteral(PUPIL_PROGRAM), fight};
        if (asPupil)
            program.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(pupil_->uid()),
                                                                  QStringLiteral("--regid=%1").arg(pupil_->gid()),
                                                                  QStringLiteral("--clear-groups")}
                                                          + command);
        else
            program.start(command.first(), command.mid(1));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput()).contains("ready"), 10000);

        X11WorkstationLock lock({server_->name(), {}, nullptr, pupil_->uid()});
        QSignalSpy effect(&lock, &X11WorkstationLock::lockEffectChanged);
        X11TestUser desk(server_->name());
        std::unique_ptr<LockScreenWindow> lockScreen;
        if (fight == QLatin1String("grab")) {
            QVERIFY(!lock.setSwitch(LockSwitch::KeyboardHook, true)); // the program holds the keyboard
        } else {
            lockScreen = std::make_unique<LockScreenWindow>(server_->name());
            lock.keepLockScreen(lockScreen->id());
        }
        const auto lockHolds = [&] { return lockScreen ? lockScreen->isOnTop() : !desk.canTakeKeyboard(); };

        if (asPupil) {
            QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 15000);
            QTRY_VERIFY(lockHolds());
            QTest::qWait(1500);
            QVERIFY(lockHolds());
            QCOMPARE(effect.count(), 0); // the lock took effect in time: nothing to tell
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(effect.count(), 1, 15000);
            QCOMPARE(effect.at(0).at(0).toBool(), false);
            QCOMPARE(program.state(), QProcess::Running);
            program.kill();
            program.waitForFinished();
            QTRY_COMPARE_WITH_TIMEOUT(effect.count(), 2, 15000);
            QCOMPARE(effect.at(1).at(0).toBool(), true);
            QVERIFY(lockHolds());
        }
        lock.keepLockScreen(0);
        lock.restoreAll();
        QTRY_VERIFY(desk.canTakeKeyboard());
    }

private:
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<X11WindowManager> manager_;
    std::unique_ptr<SystemTestUser> pupil_;
};

QTEST_GUILESS_MAIN(X11LockHoldTest)
#include "X11LockHoldTest.moc"
