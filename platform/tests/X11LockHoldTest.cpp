// The lock against a pupil's program that fights it, on a private Xvfb under openbox, the program
// run as a test user (the pupil) or as root: grabs of every kind (core, XInput2 as toolkit menus
// take them, without motion events, held by a forked child whose parent has gone, held by a
// program that took the window manager's selection), a window raised over the lock screen, and
// requests that destroy, move, resize, reparent or unmap the lock screen. The pupil's program is
// disconnected and the lock takes effect, an honest menu is closed and its program stays, the lock
// screen is put back; a program of root's stays, and the lock says that it lacks full effect.
#include "platform/testing/SystemTestUser.h"
#include "platform/testing/X11TestUser.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/testing/XvfbServer.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11LockHold.h"
#include "platform/x11/X11WorkstationLock.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <signal.h>

using namespace varnel;
using varnel::testing::SystemTestUser;
using varnel::testing::X11TestUser;
using varnel::testing::X11WindowManager;
using varnel::testing::XvfbServer;

namespace {

constexpr int Width = 1280;
constexpr int Height = 1024;


// The agent's lock screen: an override-redirect window over the whole screen.
class LockScreenWindow {
public:
    explicit LockScreenWindow(const std::string& display) : display_(XOpenDisplay(display.c_str())), viewer_(display)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, Width, Height, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~LockScreenWindow() { XCloseDisplay(display_); }

    unsigned long id() const { return window_; }
    bool isWholeOnTop() { return viewer_.seesOnTopOverTheScreen(window_); }

private:
    Display* display_;
    X11TestUser viewer_;
    Window window_ = 0;
};

// The pupil's program (or root's), started on the display.
class FightingProgram {
public:
    FightingProgram(const std::string& display, const SystemTestUser* pupil, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList command = QStringList{QStringLiteral(PUPIL_PROGRAM)} + arguments;
        if (pupil)
            process_.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(pupil->uid()),
                                                                  QStringLiteral("--regid=%1").arg(pupil->gid()),
                                                                  QStringLiteral("--clear-groups")}
                                                          + command);
        else
            process_.start(command.first(), command.mid(1));
    }
    ~FightingProgram()
    {
        if (pid_ > 0 && pid_ != process_.processId())
            ::kill(pid_, SIGKILL); // a forked child that outlived the test's checks
        process_.kill();
        process_.waitForFinished();
    }

    // Waits for the line the program writes, "ready" and the id of the process that holds its connection.
    bool waitFor(const QByteArray& word)
    {
        const auto said = [&] {
            output_ += process_.readAllStandardOutput();
            return output_.contains(word + ' ');
        };
        if (!QTest::qWaitFor(said, 30000))
            return false;
        if (word == "ready")
            pid_ = output_.mid(output_.indexOf("ready ") + 6).split('\n').first().toLongLong();
        return true;
    }

    // Whether the process that holds the program's connection runs (a zombie has ended).
    bool holderRuns() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text;
        std::getline(stat, text);
        const auto nameEnd = text.rfind(')');
        return nameEnd != std::string::npos && nameEnd + 2 < text.size() && text[nameEnd + 2] != 'Z';
    }

    QProcess& process() { return process_; }

private:
    QProcess process_;
    QByteArray output_;
    qint64 pid_ = 0;
};

} // namespace

class X11LockHoldTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        server_ = std::make_unique<XvfbServer>(Width, Height, 260, 269);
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
        QTest::addColumn<bool>("lockScreen"); // else the keyboard lock
        QTest::newRow("grab held before the keyboard lock, the pupil's") << "grab" << true << false;
        QTest::newRow("grab held before the keyboard lock, root's") << "grab" << false << false;
        QTest::newRow("grab held by a forked child whose parent has gone") << "fork-grab" << true << false;
        QTest::newRow("grab held by the pupil's taker of WM_S0") << "window-manager" << true << false;
        QTest::newRow("pointer grab without motion events, the pupil's") << "pointer-grab" << true << true;
        QTest::newRow("XInput2 grab, the pupil's") << "xi-grab" << true << true;
        QTest::newRow("XInput2 grab, root's") << "xi-grab" << false << true;
        QTest::newRow("window raised over the lock screen, the pupil's") << "cover" << true << true;
        QTest::newRow("window raised over the lock screen, root's") << "cover" << false << true;
    }

    void aProgramThatKeepsTheLockAwayIsDisconnectedOnlyWhenItIsThePupils()
    {
        QFETCH(QString, fight);
        QFETCH(bool, asPupil);
        QFETCH(bool, lockScreen);
        // The agent starts with the session, before the pupil's programs.
        X11WorkstationLock lock({server_->name(), {}, nullptr, pupil_->uid()});
        QSignalSpy effect(&lock, &X11WorkstationLock::lockEffectChanged);
        FightingProgram program(server_->name(), asPupil ? pupil_.get() : nullptr, {fight});
        QVERIFY(program.waitFor("ready"));

        X11TestUser desk(server_->name());
        std::unique_ptr<LockScreenWindow> screen;
        if (lockScreen) {
            screen = std::make_unique<LockScreenWindow>(server_->name());
            lock.keepLockScreen(screen->id());
        } else {
            QVERIFY(!lock.setSwitch(LockSwitch::KeyboardHook, true)); // the program holds the keyboard
        }
        const auto lockHolds = [&] {
            return screen ? screen->isWholeOnTop() && !desk.canTakeMouse() && !desk.canTakeKeyboard()
                          : !desk.canTakeKeyboard();
        };

        if (asPupil) {
            QTRY_VERIFY_WITH_TIMEOUT(!program.holderRuns(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(lockHolds(), 30000);
            QCOMPARE(effect.count(), 0); // the lock took effect in time: nothing to tell
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(effect.count(), 1, 30000);
            QCOMPARE(effect.at(0).at(0).toBool(), false);
            QVERIFY(program.holderRuns());
            program.process().kill();
            program.process().waitForFinished();
            QTRY_COMPARE_WITH_TIMEOUT(effect.count(), 2, 30000);
            QCOMPARE(effect.at(1).at(0).toBool(), true);
            QVERIFY(lockHolds());
        }
        lock.keepLockScreen(0);
        lock.restoreAll();
        QTRY_VERIFY(desk.canTakeKeyboard());
        if (fight == QLatin1String("window-manager"))
            startTheWindowManagerAgain();
    }

    // The pupil ends the agent (the session service starts a new one at once) and takes WM_S0
    // meanwhile: the new agent knows the session's window manager from what the old one left.
    void anAgentStartedAgainSparesOnlyTheWindowManagerTheSessionStartedWith()
    {
        QTemporaryDir folder;
        const std::filesystem::path state = folder.filePath(QStringLiteral("lock.state")).toStdString();
        const std::filesystem::path leftBehind = folder.filePath(QStringLiteral("left.state")).toStdString();
        {
            X11WorkstationLock ended({server_->name(), state, nullptr, pupil_->uid()});
            std::filesystem::copy_file(state, leftBehind); // what a killed agent leaves
        }
        std::filesystem::copy_file(leftBehind, state, std::filesystem::copy_options::overwrite_existing);
        FightingProgram taker(server_->name(), pupil_.get(), {QStringLiteral("window-manager")});
        QVERIFY(taker.waitFor("ready"));

        X11WorkstationLock again({server_->name(), state, nullptr, pupil_->uid()});
        QSignalSpy effect(&again, &X11WorkstationLock::lockEffectChanged);
        X11TestUser desk(server_->name());
        QVERIFY(!again.setSwitch(LockSwitch::KeyboardHook, true));
        QTRY_VERIFY_WITH_TIMEOUT(!taker.holderRuns(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.canTakeKeyboard(), 30000);
        QCOMPARE(effect.count(), 0);
        again.restoreAll();
        startTheWindowManagerAgain();
    }

    void anHonestMenuOpenWhenTheLockComesLosesItsMenuNotItsProgram()
    {
        X11WorkstationLock lock({server_->name(), {}, nullptr, pupil_->uid()});
        QSignalSpy effect(&lock, &X11WorkstationLock::lockEffectChanged);
        FightingProgram menu(server_->name(), pupil_.get(), {QStringLiteral("menu")});
        QVERIFY(menu.waitFor("ready"));
        X11TestUser desk(server_->name());
        LockScreenWindow screen(server_->name());
        lock.keepLockScreen(screen.id());

        QVERIFY(menu.waitFor("closed"));
        QTRY_VERIFY_WITH_TIMEOUT(screen.isWholeOnTop() && !desk.canTakeMouse() && !desk.canTakeKeyboard(), 30000);
        QVERIFY(menu.holderRuns());
        QCOMPARE(menu.process().state(), QProcess::Running);
        QCOMPARE(effect.count(), 0);
        lock.keepLockScreen(0);
    }

    void theLockScreenIsPutBackWhateverThePupilsProgramDoesToIt_data()
    {
        QTest::addColumn<QString>("request");
        for (const char* request : {"destroy", "move", "resize", "reparent", "unmap"})
            QTest::newRow(request) << QString::fromLatin1(request);
    }

    void theLockScreenIsPutBackWhateverThePupilsProgramDoesToIt()
    {
        QFETCH(QString, request);
        X11WorkstationLock lock({server_->name(), {}, nullptr, pupil_->uid()});
        QSignalSpy effect(&lock, &X11WorkstationLock::lockEffectChanged);
        auto screen = std::make_unique<LockScreenWindow>(server_->name());
        const unsigned long first = screen->id();
        // The agent's lock screen makes a new window when its window is destroyed.
        connect(&lock, &X11WorkstationLock::lockScreenLost, this, [&] {
            screen = std::make_unique<LockScreenWindow>(server_->name());
            lock.keepLockScreen(screen->id());
        });
        lock.keepLockScreen(first);
        QTRY_VERIFY(screen->isWholeOnTop());

        FightingProgram program(server_->name(), pupil_.get(), {request, QString::number(first)});
        QVERIFY(program.waitFor("ready"));
        QTRY_VERIFY_WITH_TIMEOUT(screen->isWholeOnTop(), 30000);
        QCOMPARE(screen->id() != first, request == QLatin1String("destroy"));
        X11TestUser desk(server_->name());
        QTRY_VERIFY(!desk.canTakeMouse());
        QCOMPARE(effect.count(), 0); // once, and put back at once: the lock is in force
        lock.keepLockScreen(0);
    }

    void aLockScreenTakenAwayAgainAndAgainIsReported()
    {
        X11WorkstationLock lock({server_->name(), {}, nullptr, pupil_->uid()});
        QSignalSpy effect(&lock, &X11WorkstationLock::lockEffectChanged);
        LockScreenWindow screen(server_->name());
        lock.keepLockScreen(screen.id());
        QTRY_VERIFY(screen.isWholeOnTop());

        auto program = std::make_unique<FightingProgram>(server_->name(), pupil_.get(),
                                                         QStringList{QStringLiteral("keep-moving"), QString::number(screen.id())});
        QVERIFY(program->waitFor("ready"));
        QTRY_COMPARE_WITH_TIMEOUT(effect.count(), 1, 30000);
        QCOMPARE(effect.at(0).at(0).toBool(), false);
        program.reset();
        QTRY_COMPARE_WITH_TIMEOUT(effect.count(), 2, 30000);
        QCOMPARE(effect.at(1).at(0).toBool(), true);
        QVERIFY(screen.isWholeOnTop());
        lock.keepLockScreen(0);
    }

    // The search waits for the server (half a second per device when nobody takes its event);
    // here it is slower still, and the main thread keeps answering meanwhile.
    void theHolderSearchRunsBesideTheMainThread()
    {
        std::atomic<bool> searching = false;
        std::promise<void> goOn;
        std::shared_future<void> mayGoOn = goOn.get_future().share();
        const auto slowSearch = [&searching, mayGoOn](const std::string& display, X11Clients::Grab grab) {
            searching = true;
            mayGoOn.wait_for(std::chrono::seconds(30));
            return X11Clients::findGrabHolder(display, grab);
        };
        FightingProgram program(server_->name(), pupil_.get(), {QStringLiteral("grab")});
        QVERIFY(program.waitFor("ready"));
        X11Display connection(server_->name());
        X11LockHold hold(connection.get(), pupil_->uid(), nullptr, slowSearch);
        QVERIFY(!hold.holdKeyboard(true));

        QTRY_VERIFY_WITH_TIMEOUT(searching, 30000);
        bool answered = false;
        QTimer::singleShot(0, this, [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 30000); // while the search is held up
        goOn.set_value();
        QTRY_VERIFY_WITH_TIMEOUT(!program.holderRuns(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(hold.holdsKeyboard(), 30000);
        hold.holdKeyboard(false);
    }

private:
    // openbox gave way to the pupil's program: the next case gets its window manager back.
    void startTheWindowManagerAgain()
    {
        manager_.reset();
        manager_ = std::make_unique<X11WindowManager>(server_->name(), "openbox");
    }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<X11WindowManager> manager_;
    std::unique_ptr<SystemTestUser> pupil_;
};

QTEST_GUILESS_MAIN(X11LockHoldTest)
#include "X11LockHoldTest.moc"
