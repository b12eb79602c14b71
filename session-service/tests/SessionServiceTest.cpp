// The session service as logind drives it: a pupil's X11 session appears on a fake logind (a
// private bus stands in for the system bus), the service starts the real launcher, which becomes
// the real agent on the session's display (an Xvfb that, as under a display manager, admits only
// the cookie of its -auth file); the agent signs in to a fake master with the pupil's name, is
// started again when it is killed, and signs out when the session ends. What the pupil does runs
// as a test user: a wrong cookie in his ~/.Xauthority, resources and XSETTINGS that name FIFOs in
// his home, a program that disconnects every new window's client.
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeMaster.h"
#include "session-service/tests/FakeLogind.h"
#include "session-service/LogindSeat.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/ReachableProgramCopy.h"
#include "platform/testing/ReadFile.h"
#include "platform/testing/SystemTestUser.h"
#include "platform/testing/X11TestUser.h"
#include "platform/testing/XvfbServer.h"

#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace varnel;
using namespace varnel::session;
using varnel::testing::SystemTestUser;
using varnel::testing::X11TestUser;
using varnel::testing::XvfbServer;
using varnel::session::test::FakeLogind;

namespace {

constexpr int BasePort = 46400;

using varnel::testing::readFileOrNothing;

// The children of a process, from /proc.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> result;
    for (const QByteArray& child : readFileOrNothing(QStringLiteral("/proc/%1/task/%1/children").arg(pid)).split(' '))
        if (!child.trimmed().isEmpty())
            result.append(child.trimmed().toLongLong());
    return result;
}

QStringList environmentOf(qint64 pid)
{
    return QString::fromUtf8(readFileOrNothing(QStringLiteral("/proc/%1/environ").arg(pid))).split(QLatin1Char('\0'), Qt::SkipEmptyParts);
}

// True while some process holds `fifo` open for reading (or waits in opening it).
bool fifoHasReader(const QString& fifo)
{
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0 || errno != ENXIO;
}

const std::string ServerCookie = "right cookie 16b";

} // namespace

class SessionServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(run_.isValid());
        LogindSeat::registerTypes();
        user_ = std::make_unique<SystemTestUser>("seat");
        // The pupil runs his program from where he can reach it, also when the checkout is root's alone.
        pupilProgramCopy_ = std::make_unique<varnel::testing::ReachableProgramCopy>(SESSION_PUPIL_PROGRAM);
        // The X server admits only its cookie, as a display manager starts it; the test's own
        // connections find the cookie through XAUTHORITY, the pupil's in a copy of his own.
        QVERIFY(authority_.isValid());
        serverAuthority_ = authority_.filePath(QStringLiteral("server-auth"));
        XvfbServer::writeAuthorityFile(serverAuthority_.toStdString(), ServerCookie);
        qputenv("XAUTHORITY", QFile::encodeName(serverAuthority_));
        xvfb_ = std::make_unique<XvfbServer>(1024, 768, 176, 185, serverAuthority_.toStdString());
        pupilCookie_ = QString::fromStdString(user_->home()) + QStringLiteral("/good-cookie");
        XvfbServer::writeAuthorityFile(pupilCookie_.toStdString(), ServerCookie);
        QVERIFY(::chown(QFile::encodeName(pupilCookie_), user_->uid(), user_->gid()) == 0);
        bus_ = std::make_unique<varnel::testing::PrivateBus>();
        QDBusConnection logindSide = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("logind"));
        logind_ = std::make_unique<FakeLogind>(logindSide);
        QVERIFY(logind_->registerOnBus());

        master_.setReply("LOGIN", client::test::replyTree({"00000000000000000"}));
        QVERIFY(master_.listen(BasePort));
        folder_ = std::make_unique<client::test::ClientFolder>(BasePort, true, client::test::loopbackAddress());
        // The data folder as the installed agent names it, whole: the launcher starts the agent
        // with that folder as its home, and the service reads the stored profile there too.
        const std::string ini = readFileOrNothing(folder_->path() + QStringLiteral("/VarnelClient.ini")).toStdString();
        folder_->writeIni("VarnelClient.ini", QString::fromStdString(ini)
                                                  .replace(QStringLiteral("LOCALPATH=data"),
                                                           QStringLiteral("LOCALPATH=") + folder_->path() + QStringLiteral("/data/"))
                                                  .toStdString());
        // The launcher's own copy of the agent: the agent of this build.
        const QString agent = folder_->path() + QStringLiteral("/VarnelClient");
        std::ofstream(agent.toStdString()) << "#!/bin/sh\nexec " << VARNEL_CLIENT_PROGRAM << " \"$@\"\n";
        QVERIFY(::chmod(agent.toLocal8Bit(), 0755) == 0);
    }

    void cleanupTestCase()
    {
        if (service_.state() != QProcess::NotRunning) {
            service_.terminate();
            service_.waitForFinished(20000);
        }
        for (QProcess* process : {&pupil_, &pupilProgram_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        bus_.reset();
        xvfb_.reset();
        user_.reset();
    }

    void theAgentServesThePupilsSessionUntilItEnds()
    {
        // The display manager's greeter is there when the service starts: no agent for it.
        logind_->addQuietly({QStringLiteral("c1"), 0, QStringLiteral("lightdm"), QStringLiteral("greeter"),
                             QString::fromStdString(xvfb_->name()), 1});
        startService();
        QTest::qWait(1500);
        QCOMPARE(childrenOf(service_.processId()), QList<qint64>{});

        // The pupil signs in: a process of the session shows on the display with its cookie. The
        // pupil has spoilt the cookie in his ~/.Xauthority, which no agent must use.
        const QString home = QString::fromStdString(user_->home());
        const QString pupilAuthority = home + QStringLiteral("/.Xauthority");
        XvfbServer::writeAuthorityFile(pupilAuthority.toStdString(), "wrong cookie 16b");
        QVERIFY(::chown(QFile::encodeName(pupilAuthority), user_->uid(), user_->gid()) == 0);
        startSession(QStringLiteral("7"));

        // The agent signs in to the master in the pupil's name, on its display.
        QTRY_VERIFY_WITH_TIMEOUT(logins() == 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!lastLine("PcWarnings").empty(), 30000);
        QVERIFY2(lastLine("PcWarnings").find("NoDisplay") == std::string::npos, lastLine("PcWarnings").c_str());
        const QString login = QString::fromStdString(lastLine("LOGIN"));
        QVERIFY2(login.endsWith(QStringLiteral(",\"%1\"").arg(QString::fromStdString(user_->name()))), qPrintable(login));
        const QList<qint64> agents = childrenOf(service_.processId());
        QCOMPARE(agents.size(), 1);
        const qint64 agent = agents.first();
        QVERIFY(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(agent)).endsWith(QStringLiteral("VarnelClient")));
        const QStringList environment = environmentOf(agent);
        const QString cookieCopy = run_.path() + QStringLiteral("/session-7/Xauthority");
        for (const QString& variable :
             {QStringLiteral("DISPLAY=") + QString::fromStdString(xvfb_->name()), QStringLiteral("XAUTHORITY=") + cookieCopy,
              QStringLiteral("VARNEL_PUPIL_USER=") + QString::fromStdString(user_->name()),
              QStringLiteral("VARNEL_PUPIL_XAUTHORITY=") + pupilAuthority,
              QStringLiteral("VARNEL_PUPIL_DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/%1/bus").arg(user_->uid()),
              QStringLiteral("VARNEL_PUPIL_LANG=de_DE.UTF-8"), QStringLiteral("VARNEL_PUPIL_XDG_SESSION_ID=7"),
              QStringLiteral("VARNEL_SESSION_UMASK=0027"), // the pupil's programs save as his login does
              // cursors and themes from the system, never as the pupil's X server names them
              QStringLiteral("XCURSOR_PATH=/dev/null/cursor-themes"), QStringLiteral("XCURSOR_THEME=default"),
              QStringLiteral("QT_QPA_PLATFORMTHEME=generic")})
            QVERIFY2(environment.contains(variable), qPrintable(variable + "\n" + environment.join('\n')));
        QVERIFY(!environment.join('\n').contains(QStringLiteral("SECRET")));
        // The agent's cookie: a copy of the X server's own, root's alone.
        QCOMPARE(readFileOrNothing(cookieCopy), readFileOrNothing(serverAuthority_));
        QCOMPARE(QFileInfo(cookieCopy).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // The agent dies: it is started again and signs in again.
        QVERIFY(::kill(static_cast<pid_t>(agent), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(logins() == 2, 30000);
        QCOMPARE(childrenOf(service_.processId()).size(), 1);
        const qint64 second = childrenOf(service_.processId()).first();
        QVERIFY(second != agent);

        // The pupil signs out: the agent signs out from the master and ends.
        logind_->vanish(QStringLiteral("7"));
        QTRY_VERIFY_WITH_TIMEOUT(!lastLine("LOGOUT").empty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(second)), 10000);
        QTRY_VERIFY(!QFileInfo::exists(run_.path() + QStringLiteral("/session-7")));
        QCOMPARE(service_.state(), QProcess::Running);
    }

    void anAgentThatCannotOpenItsDisplayStillSignsInAndSaysSo()
    {
        // The X server's authority is not root's (here the pupil's): the service gives the agent
        // no cookie, the server refuses it, and the agent goes on without its display.
        QVERIFY(::chown(QFile::encodeName(serverAuthority_), user_->uid(), user_->gid()) == 0);
        const int before = logins();
        startSession(QStringLiteral("8"));
        QTRY_VERIFY_WITH_TIMEOUT(logins() == before + 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(lastLine("PcWarnings").find("NoDisplay") != std::string::npos, 30000);
        QVERIFY(::chown(QFile::encodeName(serverAuthority_), 0, 0) == 0);
        endSession(QStringLiteral("8"));
    }

    void nothingThePupilSetsInHisXServerMakesTheAgentOpenHisFilesOrWait()
    {
        // FIFOs where a cursor theme and an included resource file would be read: a root agent
        // that opened one would hang there for good.
        const QString home = QString::fromStdString(user_->home());
        const QStringList fifos{home + QStringLiteral("/ct/cursors/left_ptr"), home + QStringLiteral("/ct/index.theme"),
                                home + QStringLiteral("/included")};
        QVERIFY(QProcess::execute(QStringLiteral("runuser"),
                                  {QStringLiteral("-u"), QString::fromStdString(user_->name()), QStringLiteral("--"),
                                   QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("mkdir -p ~/ct/cursors && mkfifo ") + fifos.join(QLatin1Char(' '))})
                == 0);
        const QString climb = QStringLiteral("../../../../../../..") + home + QStringLiteral("/ct");
        QCOMPARE(runPupilProgram({QStringLiteral("resources"),
                                  QStringLiteral("Xcursor.theme: %1\nXcursor.size: 48\n#include \"%2\"\nXft.dpi: 96\n")
                                      .arg(climb, fifos.last())}),
                 0);
        startPupilProgram({QStringLiteral("xsettings"), QStringLiteral("Gtk/CursorThemeName=") + climb,
                           QStringLiteral("Net/IconThemeName=") + climb});
        QVERIFY(pupilProgram_.waitForReadyRead(10000));

        // A locked PC: the agent's lock screen shows (it takes the keyboard) once signed in, and
        // again after the agent was killed.
        storeLockedProfile(true);
        X11TestUser other(xvfb_->name());
        const int before = logins();
        startSession(QStringLiteral("9"));
        QTRY_VERIFY_WITH_TIMEOUT(logins() == before + 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!other.canTakeKeyboard(), 30000);
        QVERIFY(::kill(static_cast<pid_t>(childrenOf(service_.processId()).value(0)), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(logins() == before + 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!other.canTakeKeyboard(), 30000);
        for (const QString& fifo : fifos)
            QVERIFY2(!fifoHasReader(fifo), qPrintable(fifo));

        stopPupilProgram();
        QCOMPARE(runPupilProgram({QStringLiteral("resources"), QString()}), 0);
        endSession(QStringLiteral("9"));
        storeLockedProfile(false);
    }

    void aPupilWhoKillsEveryNewAgentOfALockedPcLosesHisSession()
    {
        storeLockedProfile(true);
        X11TestUser other(xvfb_->name());
        const int before = logins();
        startSession(QStringLiteral("10"));
        QTRY_VERIFY_WITH_TIMEOUT(logins() == before + 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!other.canTakeKeyboard(), 30000);

        // The pupil's program disconnects the client of every window that appears; the agent
        // running now is killed once by other means.
        startPupilProgram({QStringLiteral("kill-windows")});
        QVERIFY(pupilProgram_.waitForReadyRead(10000));
        QVERIFY(::kill(static_cast<pid_t>(childrenOf(service_.processId()).value(0)), SIGKILL) == 0);

        // Each new agent signed in before its first window showed, so the console saw both; the
        // third death ended the session through logind, and no agent runs.
        QTRY_VERIFY_WITH_TIMEOUT(logind_->terminations().contains(QStringLiteral("10")), 60000);
        QCOMPARE(logins(), before + 3);
        QTRY_VERIFY_WITH_TIMEOUT(childrenOf(service_.processId()).isEmpty(), 15000);
        QVERIFY(pupilProgram_.readAll().count("killed") >= 2);
        stopPupilProgram();

        // The pupil signs in again: the new session's agent starts locked, as after a restart,
        // and tells the console what became of the last session.
        startSession(QStringLiteral("11"));
        QTRY_VERIFY_WITH_TIMEOUT(logins() == before + 4, 30000);
        const QStringList environment = environmentOf(childrenOf(service_.processId()).value(0));
        QVERIFY(environment.contains(QStringLiteral("VARNEL_AGENT_RESTART=1")));
        QVERIFY(environment.contains(QStringLiteral("VARNEL_SESSION_BEFORE_ENDED=1")));
        QTRY_VERIFY_WITH_TIMEOUT(lastLine("PcWarnings").find("SessionEnded") != std::string::npos, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!other.canTakeKeyboard(), 30000);
        endSession(QStringLiteral("11"));
        storeLockedProfile(false);
    }

private:
    // A process of the pupil's session `id` (as the display manager leaves it, with the session's
    // environment) and the session on logind.
    void startSession(const QString& id)
    {
        if (pupil_.state() != QProcess::NotRunning) {
            pupil_.kill();
            pupil_.waitForFinished();
        }
        const QString home = QString::fromStdString(user_->home());
        startAsPupil(pupil_, {QStringLiteral("XAUTHORITY=") + home + QStringLiteral("/.Xauthority"),
                              QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/%1/bus").arg(user_->uid()),
                              QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("SECRET=not for the agent"),
                              QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("umask 027; exec /bin/sleep 300")});
        QVERIFY(pupil_.waitForStarted());
        QTRY_VERIFY(readFileOrNothing(QStringLiteral("/proc/%1/cmdline").arg(pupil_.processId())).startsWith("/bin/sleep"));
        logind_->appear({id, user_->uid(), QString::fromStdString(user_->name()), QStringLiteral("user"),
                         QString::fromStdString(xvfb_->name()), static_cast<uint>(pupil_.processId())});
    }

    // The session ends: its agent signs out and goes.
    void endSession(const QString& id)
    {
        const auto logouts = [this] {
            return std::count_if(master_.lines.begin(), master_.lines.end(),
                                 [](const std::string& line) { return line.rfind("LOGOUT", 0) == 0; });
        };
        const auto before = logouts();
        logind_->vanish(id);
        QTRY_VERIFY_WITH_TIMEOUT(logouts() == before + 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(childrenOf(service_.processId()).isEmpty(), 15000);
    }

    // `process` runs as the pupil on the display with `arguments` (variables first, then the
    // command, as for env -i).
    void startAsPupil(QProcess& process, const QStringList& arguments)
    {
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(user_->uid()), QStringLiteral("--regid=%1").arg(user_->gid()),
                                  QStringLiteral("--init-groups"), QStringLiteral("env"), QStringLiteral("-i"),
                                  QStringLiteral("DISPLAY=") + QString::fromStdString(xvfb_->name())}
                          + arguments);
    }

    // The pupil's own X program (X11SessionPupil), with a cookie of his that works.
    void startPupilProgram(const QStringList& arguments)
    {
        startAsPupil(pupilProgram_, QStringList{QStringLiteral("XAUTHORITY=") + pupilCookie_,
                                                QString::fromStdString(pupilProgramCopy_->path().string())}
                                        + arguments);
        QVERIFY(pupilProgram_.waitForStarted());
    }
    int runPupilProgram(const QStringList& arguments)
    {
        startPupilProgram(arguments);
        return pupilProgram_.waitForFinished(10000) ? pupilProgram_.exitCode() : -1;
    }
    void stopPupilProgram()
    {
        pupilProgram_.kill();
        pupilProgram_.waitForFinished();
    }

    // The agent's stored profile, as the agent keeps it: with the lock screen, or with nothing.
    void storeLockedProfile(bool locked)
    {
        RestrictionProfile::Content content;
        content.flags.set(Restriction::Screen, locked);
        folder_->writeDataFile("restrict.dat", TreeListStream::write(RestrictionProfile::build(content)));
    }

    void startService()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the agent shows on the session's display
        service_.setProcessEnvironment(environment);
        service_.setProcessChannelMode(QProcess::ForwardedChannels);
        service_.start(QStringLiteral(SESSION_SERVICE_PROGRAM),
                       {QStringLiteral("--launcher"), QStringLiteral(VARNEL_START_PROGRAM), QStringLiteral("--home"),
                        folder_->path(), QStringLiteral("--run-dir"), run_.path(), QStringLiteral("--restart-delay-ms"),
                        QStringLiteral("500"),
                        // three deaths of a locked PC's agent end the session however slowly
                        // this machine starts them
                        QStringLiteral("--locked-deaths-window-ms"), QStringLiteral("120000")});
        QVERIFY(service_.waitForStarted());
    }

    int logins() const
    {
        return static_cast<int>(std::count_if(master_.lines.begin(), master_.lines.end(),
                                              [](const std::string& line) { return line.rfind("LOGIN", 0) == 0; }));
    }
    std::string lastLine(const std::string& keyword) const
    {
        for (auto line = master_.lines.rbegin(); line != master_.lines.rend(); ++line)
            if (line->rfind(keyword, 0) == 0)
                return *line;
        return {};
    }

    QTemporaryDir run_;
    QTemporaryDir authority_;
    QString serverAuthority_; // the X server's -auth file
    QString pupilCookie_;     // a working cookie the pupil keeps for his own programs
    std::unique_ptr<SystemTestUser> user_;
    std::unique_ptr<XvfbServer> xvfb_;
    std::unique_ptr<varnel::testing::PrivateBus> bus_;
    std::unique_ptr<FakeLogind> logind_;
    client::test::FakeMaster master_;
    std::unique_ptr<client::test::ClientFolder> folder_;
    QProcess service_;
    QProcess pupil_;
    QProcess pupilProgram_;
    std::unique_ptr<varnel::testing::ReachableProgramCopy> pupilProgramCopy_;
};

QTEST_GUILESS_MAIN(SessionServiceTest)
#include "SessionServiceTest.moc"
