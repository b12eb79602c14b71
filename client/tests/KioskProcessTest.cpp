// The kiosk browser as the agent runs it: the real VarnelKiosk program started as a pupil of the
// system (a user made for the test) on a private X display, commanded over the agent's socket. It
// loads the start address as the pupil, the right mouse button and Alt+F4 follow the flags, a
// process of another user is not obeyed, and a kiosk killed while shown is started again by the
// next `OpenKiosk`.
#include "client/core/KioskBrowser.h"
#include "client/tests/LocalWebServer.h"
#include "platform/PupilSession.h"
#include "platform/UserSessionLauncher.h"
#include "platform/testing/ReachableProgramCopy.h"
#include "platform/testing/RecordingWorkstationLock.h"
#include "platform/testing/SystemTestUser.h"
#include "platform/testing/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/socket.h>

using namespace varnel;
using namespace varnel::client;
using test::LocalWebServer;
using varnel::testing::ReachableProgramCopy;
using varnel::testing::RecordingWorkstationLock;
using varnel::testing::SystemTestUser;

namespace {

// The user a process runs as, from /proc.
QString userOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:"))
            return QString::fromUtf8(line.mid(4).simplified().split(' ').value(0));
    }
    return {};
}

// The kiosk program running as the pupil whose command line names the agent's socket.
pid_t kioskProcess(const QString& socketPath, uid_t pupil)
{
    const QByteArray needle = socketPath.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || userOf(pid) != QString::number(pupil))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle)
            && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(QStringLiteral("VarnelKiosk")))
            return pid;
    }
    return 0;
}

} // namespace

class KioskProcessTest : public QObject {
    Q_OBJECT
public:
    explicit KioskProcessTest(std::string display) : display_(std::move(display)) {}

private slots:
    void theKioskRunsAsThePupilAndIsStartedAgainAfterACrash()
    {
        SystemTestUser pupil("kiosk");
        // The pupil runs a copy he can reach: the build may lie in a folder only root may enter.
        std::unique_ptr<ReachableProgramCopy> kioskProgram;
        try {
            kioskProgram = std::make_unique<ReachableProgramCopy>(VARNEL_KIOSK_EXE);
        } catch (const std::exception& failure) {
            QSKIP(failure.what());
        }
        PupilSession::Environment handed =
            PupilSession::handOver(pupil.name(), {{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}});
        handed["DISPLAY"] = display_;
        UserSessionLauncher launcher(PupilSession::fromEnvironment(handed));
        RecordingWorkstationLock lock;
        LocalWebServer web({{QStringLiteral("/start"), QStringLiteral("<html><body>Start</body></html>")}});
        auto owned = std::make_unique<KioskBrowser>(KioskBrowser::Parts{launcher, lock, {kioskProgram->path().string()}, pupil.uid()});
        KioskBrowser& kiosk = *owned;
        QSignalSpy connected(&kiosk, &KioskBrowser::kioskConnected);
        QSignalSpy lost(&kiosk, &KioskBrowser::kioskLost);

        std::string error;
        QVERIFY2(kiosk.OpenKiosk(BrowserFlags("100000011"), web.url(QStringLiteral("/start")).toStdString(), error), error.c_str());
        QVERIFY(lock.isOn(LockSwitch::RightButton));
        QVERIFY(!lock.isOn(LockSwitch::AltF4));
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(web.requests(), QStringList{QStringLiteral("/start")}, 30000);
        const pid_t first = kioskProcess(kiosk.socketPath(), pupil.uid());
        QVERIFY(first > 0);
        QCOMPARE(userOf(first), QString::number(pupil.uid()));

        // Another user's process (here the test's own, root) gets no command.
        QLocalSocket stranger;
        stranger.connectToServer(kiosk.socketPath());
        QVERIFY(stranger.waitForConnected(2000));
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QVERIFY(kiosk.isConnected());

        // A crash of the browser leaves the agent as it was; the next opening starts it again.
        QCOMPARE(::kill(first, SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(!kiosk.isConnected());
        QVERIFY(kiosk.OpenKiosk(BrowserFlags("100000101"), web.url(QStringLiteral("/start")).toStdString(), error));
        QVERIFY(!lock.isOn(LockSwitch::RightButton));
        QVERIFY(lock.isOn(LockSwitch::AltF4));
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(web.requests().size(), 2, 30000);
        const pid_t second = kioskProcess(kiosk.socketPath(), pupil.uid());
        QVERIFY(second > 0 && second != first);

        // Hidden, the process stays for the next opening; with the agent gone it ends.
        kiosk.hide();
        QTest::qWait(300);
        QVERIFY(kiosk.isConnected());
        owned.reset();
        QTRY_VERIFY_WITH_TIMEOUT(::kill(second, 0) != 0, 10000);
    }

private:
    std::string display_;
};

int main(int argc, char** argv)
{
    varnel::testing::XvfbServer server(1280, 1024, 180, 189);
    QCoreApplication app(argc, argv);
    KioskProcessTest test(server.name());
    return QTest::qExec(&test, argc, argv);
}

#include "KioskProcessTest.moc"
