// Programs started for the pupil: a test user made for the test stands in for the pupil, a fake
// systemd on a private bus (in a thread of its own, as systemd answers from another process)
// stands in for the system bus, and the started process is checked in /proc.
#include "platform/DesktopProgramStarter.h"
#include "platform/PupilSession.h"
#include "platform/SystemdScope.h"
#include "platform/UserSessionLauncher.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/ReadFile.h"
#include "platform/testing/SystemTestUser.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace varnel;
using varnel::testing::SystemTestUser;

namespace {

// systemd's manager as far as StartTransientUnit goes: writes each call down and answers with a job.
class FakeSystemd : public QDBusVirtualObject {
public:
    struct Scope {
        QString name;
        QList<uint> pids;
        QString slice;
    };

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("StartTransientUnit"))
            return false;
        Scope scope{message.arguments().value(0).toString(), {}, {}};
        QList<SystemdUnitProperty> properties;
        message.arguments().value(2).value<QDBusArgument>() >> properties;
        for (const SystemdUnitProperty& property : properties) {
            if (property.name == QLatin1String("PIDs"))
                property.value.variant().value<QDBusArgument>() >> scope.pids;
            if (property.name == QLatin1String("Slice"))
                scope.slice = property.value.variant().toString();
        }
        {
            QMutexLocker lock(&mutex);
            scopes.append(scope);
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath("/org/freedesktop/systemd1/job/1"))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    QList<Scope> calls()
    {
        QMutexLocker lock(&mutex);
        return scopes;
    }

private:
    QMutex mutex;
    QList<Scope> scopes;
};

using varnel::testing::readFileOrNothing;

// "Uid:\t1001\t1001\t1001\t1001" of /proc/<pid>/status, as a list of the four ids.
QStringList idsOf(qint64 pid, const char* field)
{
    for (const QByteArray& line : readFileOrNothing(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith(field))
            return QString::fromLatin1(line.mid(static_cast<int>(qstrlen(field))))
                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return {};
}

} // namespace

class PupilSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        QVERIFY(::chmod(folder_.path().toLocal8Bit(), 0755) == 0);
        user_ = std::make_unique<SystemTestUser>("pupil");
        bus_ = std::make_unique<varnel::testing::PrivateBus>();
        const QString address = bus_->address();
        registerSystemdScopeTypes();
        systemdThread_.start();
        systemd_ = std::make_unique<FakeSystemd>();
        systemd_->moveToThread(&systemdThread_);
        QMetaObject::invokeMethod(systemd_.get(), [this, address] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("systemd"));
            bus.registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"), systemd_.get());
            bus.registerService(QStringLiteral("org.freedesktop.systemd1"));
        }, Qt::BlockingQueuedConnection);
    }

    void cleanupTestCase()
    {
        for (const qint64 pid : started_)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        QMetaObject::invokeMethod(systemd_.get(), [] { QDBusConnection::disconnectFromBus(QStringLiteral("systemd")); },
                                  Qt::BlockingQueuedConnection);
        systemdThread_.quit();
        systemdThread_.wait();
        systemd_.reset();
        bus_.reset();
        user_.reset();
    }

    void theUserComesFromTheSystemAndTheRestFromTheHandOver()
    {
        PupilSession::Environment environment = PupilSession::handOver(
            user_->name(), {{"XAUTHORITY", "/home/x/.Xauthority"}, {"HOME", "/root"}, {"USER", "root"}});
        environment["VARNEL_PUPIL_HOME"] = "/root"; // never taken: who the pupil is comes from the user list
        environment["DISPLAY"] = ":7";
        environment["VARNEL_SECRET"] = "agent only";
        const PupilSession session = PupilSession::fromEnvironment(environment);
        QCOMPARE(session.uid, user_->uid());
        QVERIFY(!session.ownUser);
        const PupilSession::Environment expected{
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/" + std::to_string(user_->uid()) + "/bus"},
            {"DISPLAY", ":7"},
            {"HOME", user_->home()},
            {"LOGNAME", user_->name()},
            {"PATH", "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"},
            {"SHELL", "/bin/sh"},
            {"USER", user_->name()},
            {"XAUTHORITY", "/home/x/.Xauthority"},
            {"XDG_RUNTIME_DIR", "/run/user/" + std::to_string(user_->uid())},
        };
        QVERIFY(session.environment == expected);

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 PupilSession::fromEnvironment({{"VARNEL_PUPIL_USER", "no-such-user-here"}}));
        const PupilSession own = PupilSession::fromEnvironment({{"HOME", "/somewhere"}, {"VARNEL_PUPIL_X", "1"}});
        QVERIFY(own.ownUser);
        QCOMPARE(own.uid, ::getuid());
        QVERIFY(own.environment == (PupilSession::Environment{{"HOME", "/somewhere"}}));
    }

    void aProgramOpenedForThePupilRunsAsThePupilInAScopeOfItsOwn()
    {
        const QString marks = folder_.filePath(QStringLiteral("marks"));
        QDir().mkpath(marks);
        QVERIFY(::chown(marks.toLocal8Bit(), user_->uid(), user_->gid()) == 0);
        const QString program = folder_.filePath(QStringLiteral("Rechner"));
        writeScript(program, QStringLiteral("echo $$ > %1/pid\nexec sleep 60\n").arg(marks), 0755);

        PupilSession::Environment environment = PupilSession::handOver(
            user_->name(), {{"XAUTHORITY", user_->home() + "/.Xauthority"}, {"XDG_RUNTIME_DIR", "/run/user/4711"},
                            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/4711/bus"}});
        environment["DISPLAY"] = ":55";
        UserSessionLauncher launcher(PupilSession::fromEnvironment(environment), &startSystemdScope);
        DesktopProgramStarter starter(launcher);
        const Result started = starter.open(program.toStdString());
        QVERIFY2(started, started.error().c_str());

        QTRY_VERIFY(QFile::exists(marks + QStringLiteral("/pid")));
        const qint64 pid = readFileOrNothing(marks + QStringLiteral("/pid")).trimmed().toLongLong();
        QVERIFY(pid > 0);
        started_.append(pid);
        QTRY_VERIFY(readFileOrNothing(QStringLiteral("/proc/%1/cmdline").arg(pid)).startsWith("sleep"));
        const QString uid = QString::number(user_->uid());
        const QString gid = QString::number(user_->gid());
        QCOMPARE(idsOf(pid, "Uid:"), (QStringList{uid, uid, uid, uid}));
        QCOMPARE(idsOf(pid, "Gid:"), (QStringList{gid, gid, gid, gid}));
        QCOMPARE(idsOf(pid, "Groups:"), QStringList{gid});
        QStringList variables = QString::fromUtf8(readFileOrNothing(QStringLiteral("/proc/%1/environ").arg(pid)))
                                    .split(QLatin1Char('\0'), Qt::SkipEmptyParts);
        variables.removeIf([](const QString& v) { return v.startsWith(QLatin1String("PWD=")); }); // the script's shell sets it
        variables.sort();
        const QString home = QString::fromStdString(user_->home());
        const QString name = QString::fromStdString(user_->name());
        QCOMPARE(variables, (QStringList{
                                QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/4711/bus"),
                                QStringLiteral("DISPLAY=:55"),
                                QStringLiteral("HOME=") + home,
                                QStringLiteral("LOGNAME=") + name,
                                QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"),
                                QStringLiteral("SHELL=/bin/sh"),
                                QStringLiteral("USER=") + name,
                                QStringLiteral("XAUTHORITY=") + home + QStringLiteral("/.Xauthority"),
                                QStringLiteral("XDG_RUNTIME_DIR=/run/user/4711"),
                            }));
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)), home);
        // Its own session, and no process of this one (the agent) is its parent.
        QCOMPARE(static_cast<qint64>(::getsid(static_cast<pid_t>(pid))), pid);
        QVERIFY(!readFileOrNothing(QStringLiteral("/proc/%1/status").arg(pid)).contains(
            QStringLiteral("\nPPid:\t%1\n").arg(::getpid()).toLatin1()));
        // Moved into a scope of its own in the pupil's slice before it ran.
        const QList<FakeSystemd::Scope> scopes = systemd_->calls();
        QCOMPARE(scopes.size(), 1);
        QCOMPARE(scopes.first().name, QStringLiteral("varnel-pupil-%1.scope").arg(pid));
        QCOMPARE(scopes.first().pids, QList<uint>{static_cast<uint>(pid)});
        QCOMPARE(scopes.first().slice, QStringLiteral("user-%1.slice").arg(uid));
    }

    void whatThePupilMayNotRunIsNotRunAndSaysSo()
    {
        PupilSession::Environment environment = PupilSession::handOver(user_->name(), {});
        UserSessionLauncher launcher(PupilSession::fromEnvironment(environment));
        // Root's own program: the pupil may not read it, so it does not run, and the caller hears why.
        const QString rootsOnly = folder_.filePath(QStringLiteral("rootsOnly"));
        writeScript(rootsOnly, QStringLiteral("touch %1/ran\n").arg(folder_.path()), 0700);
        std::string error;
        QVERIFY(!launcher.launch({rootsOnly.toStdString()}, error));
        QVERIFY2(error.find("Keine Berechtigung") != std::string::npos, error.c_str());
        QVERIFY(!launcher.launch({"no-such-program-anywhere"}, error));
        QVERIFY2(error.find("Das Programm ist nicht vorhanden") != std::string::npos, error.c_str());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(folder_.filePath(QStringLiteral("ran"))));
    }

private:
    static void writeScript(const QString& path, const QString& body, int mode)
    {
        std::ofstream(path.toStdString()) << "#!/bin/sh\n" << body.toStdString();
        QVERIFY(::chmod(path.toLocal8Bit(), static_cast<mode_t>(mode)) == 0);
    }

    QTemporaryDir folder_;
    std::unique_ptr<SystemTestUser> user_;
    std::unique_ptr<varnel::testing::PrivateBus> bus_;
    QThread systemdThread_;
    std::unique_ptr<FakeSystemd> systemd_;
    QList<qint64> started_;
};

QTEST_GUILESS_MAIN(PupilSessionTest)
#include "PupilSessionTest.moc"
