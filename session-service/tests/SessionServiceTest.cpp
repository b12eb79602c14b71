// The session service as logind drives it: a pupil's X11 session appears on a fake logind (a
// private bus stands in for the system bus), the service starts the real launcher, which becomes
// the real agent on the session's display; the agent signs in to a fake master with the pupil's
// name, is started again when it is killed, and signs out when the session ends.
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeMaster.h"
#include "session-service/tests/FakeLogind.h"
#include "session-service/LogindSeat.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/ReadFile.h"
#include "platform/testing/SystemTestUser.h"
#include "platform/testing/XvfbServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace varnel;
using namespace varnel::session;
using varnel::testing::SystemTestUser;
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

} // namespace

class SessionServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(run_.isValid());
        LogindSeat::registerTypes();
        user_ = std::make_unique<SystemTestUser>("seat");
        xvfb_ = std::make_unique<XvfbServer>(1024, 768, 176, 185);
        bus_ = std::make_unique<varnel::testing::PrivateBus>();
        QDBusConnection logindSide = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("logind"));
        logind_ = std::make_unique<FakeLogind>(logindSide);
        QVERIFY(logind_->registerOnBus());

        master_.setReply("LOGIN", client::test::replyTree({"00000000000000000"}));
        QVERIFY(master_.listen(BasePort));
        folder_ = std::make_unique<client::test::ClientFolder>(BasePort, true, client::test::loopbackAddress());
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
        if (pupil_.state() != QProcess::NotRunning) {
            pupil_.kill();
            pupil_.waitForFinished();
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

        // The pupil signs in: a process of the session shows on the display with its cookie.
        const QString home = QString::fromStdString(user_->home());
        QVERIFY(QProcess::execute(QStringLiteral("runuser"), {QStringLiteral("-u"), QString::fromStdString(user_->name()),
                                                             QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                             QStringLiteral("printf cookie > ~/.Xauthority")}) == 0);
        pupil_.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=%1").arg(user_->uid()), QStringLiteral("--regid=%1").arg(user_->gid()),
                      QStringLiteral("--init-groups"), QStringLiteral("env"), QStringLiteral("-i"),
                      QStringLiteral("DISPLAY=") + QString::fromStdString(xvfb_->name()),
                      QStringLiteral("XAUTHORITY=") + home + QStringLiteral("/.Xauthority"),
                      QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/%1/bus").arg(user_->uid()),
                      QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("SECRET=not for the agent"),
                      QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("umask 027; exec /bin/sleep 300")});
        QVERIFY(pupil_.waitForStarted());
        // The session's process as the display manager leaves it: with the session's environment.
        QTRY_VERIFY(readFileOrNothing(QStringLiteral("/proc/%1/cmdline").arg(pupil_.processId())).startsWith("/bin/sleep"));
        logind_->appear({QStringLiteral("7"), user_->uid(), QString::fromStdString(user_->name()), QStringLiteral("user"),
                         QString::fromStdString(xvfb_->name()), static_cast<uint>(pupil_.processId())});

        // The agent signs in to the master in the pupil's name.
        QTRY_VERIFY_WITH_TIMEOUT(logins() == 1, 30000);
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
              QStringLiteral("VARNEL_PUPIL_XAUTHORITY=") + home + QStringLiteral("/.Xauthority"),
              QStringLiteral("VARNEL_PUPIL_DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/%1/bus").arg(user_->uid()),
              QStringLiteral("VARNEL_PUPIL_LANG=de_DE.UTF-8"), QStringLiteral("VARNEL_PUPIL_XDG_SESSION_ID=7"),
              QStringLiteral("VARNEL_SESSION_UMASK=0027")}) // the pupil's programs save as his login does
            QVERIFY2(environment.contains(variable), qPrintable(variable + "\n" + environment.join('\n')));
        QVERIFY(!environment.join('\n').contains(QStringLiteral("SECRET")));
        // The agent's copy of the cookie: root's alone.
        QCOMPARE(readFileOrNothing(cookieCopy), QByteArray("cookie"));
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

private:
    void startService()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the agent shows on the session's display
        service_.setProcessEnvironment(environment);
        service_.setProcessChannelMode(QProcess::ForwardedChannels);
        service_.start(QStringLiteral(SESSION_SERVICE_PROGRAM),
                       {QStringLiteral("--launcher"), QStringLiteral(VARNEL_START_PROGRAM), QStringLiteral("--home"),
                        folder_->path(), QStringLiteral("--run-dir"), run_.path(), QStringLiteral("--restart-delay-ms"),
                        QStringLiteral("500")});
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
    std::unique_ptr<SystemTestUser> user_;
    std::unique_ptr<XvfbServer> xvfb_;
    std::unique_ptr<varnel::testing::PrivateBus> bus_;
    std::unique_ptr<FakeLogind> logind_;
    client::test::FakeMaster master_;
    std::unique_ptr<client::test::ClientFolder> folder_;
    QProcess service_;
    QProcess pupil_;
};

QTEST_GUILESS_MAIN(SessionServiceTest)
#include "SessionServiceTest.moc"
