// The session service program on a fake logind, with a stand-in launcher (a shell script that
// writes down each start and stop): how soon a dead agent is back (the delay the service decides,
// as its log says, and the times of the starts, which a busy machine can only make longer),
// which session the agent serves when the seat switches to another pupil's session, how a locked
// PC (its stored profile asks for the lock screen) keeps its agent and its seat, how killing its
// agent again and again ends the pupil's session, and what the service says when there is no
// system bus or no logind.
#include "platform/testing/PrivateBus.h"
#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"
#include "platform/testing/ReadFile.h"
#include "session-service/tests/FakeLogind.h"

#include <QDir>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace varnel;
using namespace varnel::session;
using varnel::session::test::FakeLogind;

namespace {

// One start or stop of the stand-in agent.
struct AgentEvent {
    qint64 pid = 0;
    QString what;      // "start" or "stop"
    bool restart = false; // started with VARNEL_AGENT_RESTART=1
    QString session;   // the session handed over (VARNEL_PUPIL_XDG_SESSION_ID)
    qint64 atMs = 0;   // when, in milliseconds since the epoch
    bool toldOfEndedSession = false; // started with VARNEL_SESSION_BEFORE_ENDED=1
};

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

class AgentLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        LogindSeat::registerTypes();
        bus_ = std::make_unique<varnel::testing::PrivateBus>();
        QDBusConnection logindSide = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("logind"));
        logind_ = std::make_unique<FakeLogind>(logindSide);
        QVERIFY(logind_->registerOnBus());
        launcher_ = folder_.filePath(QStringLiteral("launcher"));
        std::ofstream(launcher_.toStdString())
            << "#!/bin/sh\n"
            << "log='" << eventLog().toStdString() << "'\n"
            << "echo \"$$ start ${VARNEL_AGENT_RESTART:-0} $VARNEL_PUPIL_XDG_SESSION_ID $(date +%s%3N) "
               "${VARNEL_SESSION_BEFORE_ENDED:-0}\" >> \"$log\"\n"
            << "trap 'echo \"$$ stop\" >> \"$log\"; exit 0' TERM\n"
            << "while :; do sleep 0.1; done\n";
        QVERIFY(::chmod(launcher_.toLocal8Bit(), 0755) == 0);
        // The service's log is read (and passed on): what it decided after each death.
        connect(&service_, &QProcess::readyReadStandardError, this, [this] {
            const QByteArray text = service_.readAllStandardError();
            std::fwrite(text.data(), 1, static_cast<std::size_t>(text.size()), stderr);
            serviceLog_ += QString::fromUtf8(text);
        });
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        bus_.reset();
    }

    void cleanup()
    {
        // A test that failed half-way leaves no session for the next one.
        logind_->vanishAll();
        if (service_.state() != QProcess::NotRunning) {
            service_.terminate();
            service_.waitForFinished(10000);
        }
        QFile::remove(eventLog());
        QFile::remove(storedProfile());
        serviceLog_.clear();
    }

    void aKilledAgentIsBackAtOnceUnlessItDiedRightAfterItsStart()
    {
        // The times each start and kill took place decide, not how soon the test saw them: a busy
        // machine only makes the gaps longer, and the delay is long enough that "at once" cannot
        // be mistaken for it.
        constexpr qint64 steadyRunMs = 2000;
        constexpr qint64 restartDelayMs = 6000;
        startService({QStringLiteral("--restart-delay-ms"), QString::number(restartDelayMs),
                      QStringLiteral("--steady-run-ms"), QString::number(steadyRunMs)});
        logind_->appear(pupilSession(QStringLiteral("21")));
        QTRY_COMPARE(starts().size(), 1);
        QVERIFY(!starts().first().restart);

        // Killed after it ran for a while, twice: back at once each time, told it is a restart.
        for (int kill = 1; kill <= 2; ++kill) {
            const qint64 startedAt = starts().last().atMs;
            QTRY_VERIFY_WITH_TIMEOUT(nowMs() - startedAt > steadyRunMs + 500, 30000);
            QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
            QTRY_COMPARE_WITH_TIMEOUT(decidedDelays().size(), kill, 30000);
            QCOMPARE(decidedDelays().last(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1 + kill, 30000);
            QVERIFY(starts().last().restart);
            QCOMPARE(starts().last().session, QStringLiteral("21"));
        }

        // Dead right after its start: it waits before it is tried again (Qt's coarse timers may
        // fire up to 5 % early).
        const qint64 killedAt = nowMs();
        QVERIFY2(killedAt - starts().last().atMs < steadyRunMs, "the test was too slow to kill the agent at its start");
        QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(decidedDelays().size(), 3, 30000);
        QCOMPARE(decidedDelays().last(), restartDelayMs);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 4, 30000);
        QVERIFY2(starts().last().atMs - killedAt >= restartDelayMs * 95 / 100,
                 qPrintable(QStringLiteral("back after %1 ms").arg(starts().last().atMs - killedAt)));
        QVERIFY(starts().last().restart);
        logind_->vanish(QStringLiteral("21"));
        QTRY_COMPARE(events().last().what, QStringLiteral("stop"));
    }

    void theAgentServesTheSeatsActiveSession()
    {
        startService({});
        logind_->activate(QStringLiteral("31"));
        logind_->appear(pupilSession(QStringLiteral("31")));
        QTRY_COMPARE(starts().size(), 1);
        QCOMPARE(starts().last().session, QStringLiteral("31"));

        // A second pupil signs in at the greeter: the session appears in the background first,
        // then the seat switches to it. The agent leaves the first session (it signs out) and
        // goes on in the second, with its stored profile from the start.
        logind_->appear(pupilSession(QStringLiteral("32")));
        QTRY_VERIFY(serviceLog_.contains(QStringLiteral("session 32 of pupil32 waits in the background")));
        QCOMPARE(starts().size(), 1);
        logind_->activate(QStringLiteral("32"));
        QTRY_COMPARE(starts().size(), 2);
        QCOMPARE(starts().last().session, QStringLiteral("32"));
        QVERIFY(starts().last().restart);
        const QList<AgentEvent> all = events();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[1].what, QStringLiteral("stop"));
        QCOMPARE(all[1].pid, all[0].pid);

        // Back to the first session, and then the second ends while the first is active.
        logind_->activate(QStringLiteral("31"));
        QTRY_COMPARE(starts().size(), 3);
        QCOMPARE(starts().last().session, QStringLiteral("31"));
        // The background session ends: nothing changes for the agent. The service handles logind's
        // signals in order, so the next start shows whether that end started anything.
        logind_->vanish(QStringLiteral("32"));

        // The served session ends: the agent serves the one left.
        logind_->activate(QStringLiteral("32")); // a greeter's, say: nothing the agent serves
        logind_->appear(pupilSession(QStringLiteral("33")));
        logind_->activate(QStringLiteral("33"));
        QTRY_COMPARE(starts().size(), 4);
        QCOMPARE(starts()[3].session, QStringLiteral("33"));
        logind_->vanish(QStringLiteral("33"));
        QTRY_COMPARE(starts().size(), 5);
        QCOMPARE(starts().last().session, QStringLiteral("31"));
        QVERIFY(!starts().last().restart); // a session served anew after the served one ended
        logind_->vanish(QStringLiteral("31"));
        QTRY_COMPARE(events().last().what, QStringLiteral("stop"));
    }

    void anAgentKilledWhileThePcIsLockedIsBackAtOnceEveryTime()
    {
        // Without the lock a quick death costs five seconds, then ten.
        constexpr int quickDeathDelayMs = 5000;
        startService({QStringLiteral("--restart-delay-ms"), QString::number(quickDeathDelayMs),
                      QStringLiteral("--steady-run-ms"), QStringLiteral("5000")});
        storeProfile(true);
        logind_->appear(pupilSession(QStringLiteral("41")));
        QTRY_COMPARE(starts().size(), 1);

        // A pupil's program kills each new agent as soon as it is there: back at once, but one
        // start a second at most (two deaths: the third would end the session).
        for (int kill = 1; kill <= 2; ++kill) {
            QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
            QTRY_COMPARE_WITH_TIMEOUT(decidedDelays().size(), kill, 30000);
            const auto [ranMs, delayMs] = decidedRestarts().last();
            QVERIFY2(delayMs <= 1000 && ranMs + delayMs >= 1000, qPrintable(serviceLog_));
            QVERIFY(serviceLog_.contains(QStringLiteral("while the PC is locked")));
            QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1 + kill, 30000);
            QVERIFY(starts().last().restart);
        }

        // A profile the service cannot trust (a link, as a pupil would plant one) locks nothing:
        // the quick death waits again.
        QVERIFY(QFile::rename(storedProfile(), folder_.filePath(QStringLiteral("elsewhere.dat"))));
        QVERIFY(QFile::link(folder_.filePath(QStringLiteral("elsewhere.dat")), storedProfile()));
        const qint64 killedAt = nowMs();
        QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(decidedDelays().size(), 3, 30000);
        QCOMPARE(decidedDelays().last(), quickDeathDelayMs);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 4, 30000);
        QVERIFY(starts().last().atMs - killedAt >= quickDeathDelayMs * 95 / 100);
        logind_->vanish(QStringLiteral("41"));
        QTRY_COMPARE(events().last().what, QStringLiteral("stop"));
    }

    void theThirdDeathWithinTenSecondsOfALockedPcsAgentEndsTheSession()
    {
        startService({});
        storeProfile(true);
        logind_->appear(pupilSession(QStringLiteral("61")));
        QTRY_COMPARE(starts().size(), 1);
        for (int kill = 1; kill <= 3; ++kill) {
            QTRY_COMPARE_WITH_TIMEOUT(starts().size(), kill, 30000);
            QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(logind_->terminations().contains(QStringLiteral("61")), 30000);
        // logind ends it, and the service, told so, starts nothing more there.
        QTRY_VERIFY(serviceLog_.contains(QStringLiteral("session 61 of pupil61 ended")));
        QCOMPARE(starts().size(), 3);
        QCOMPARE(decidedDelays().size(), 2);
        const QList<AgentEvent> startsOfTheEndedSession = starts();
        QVERIFY(std::none_of(startsOfTheEndedSession.begin(), startsOfTheEndedSession.end(),
                             [](const AgentEvent& e) { return e.toldOfEndedSession; }));

        // The pupil signs in again: the stored lock first, as after a restart, and the agent
        // hears that the session before was ended; the one after that is an ordinary start.
        logind_->appear(pupilSession(QStringLiteral("62")));
        QTRY_COMPARE(starts().size(), 4);
        QCOMPARE(starts().last().session, QStringLiteral("62"));
        QVERIFY(starts().last().restart);
        QVERIFY(starts().last().toldOfEndedSession);
        QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 5, 30000);
        QVERIFY(starts().last().toldOfEndedSession); // still the session after the ended one
        logind_->vanish(QStringLiteral("62"));
        QTRY_COMPARE(events().last().what, QStringLiteral("stop"));
        storeProfile(false);
        logind_->appear(pupilSession(QStringLiteral("63")));
        QTRY_COMPARE(starts().size(), 6);
        QVERIFY(!starts().last().restart);
        QVERIFY(!starts().last().toldOfEndedSession);
        logind_->vanish(QStringLiteral("63"));
        QTRY_COMPARE(events().last().what, QStringLiteral("stop"));
    }

    void deathsFurtherApartThanTheWindowEndNoSession()
    {
        constexpr qint64 windowMs = 1500;
        startService({QStringLiteral("--locked-deaths-window-ms"), QString::number(windowMs)});
        const QStringList terminations = logind_->terminations();
        storeProfile(true);
        logind_->appear(pupilSession(QStringLiteral("71")));
        QTRY_COMPARE(starts().size(), 1);
        const qint64 firstKill = nowMs();
        QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, 30000);
        QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 3, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(nowMs() - firstKill > windowMs + 500, 30000);
        QVERIFY(::kill(static_cast<pid_t>(starts().last().pid), SIGKILL) == 0);
        // The service decided on this death too: it starts the agent again.
        QTRY_COMPARE_WITH_TIMEOUT(decidedDelays().size(), 3, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 4, 30000);
        QCOMPARE(logind_->terminations(), terminations);
        logind_->vanish(QStringLiteral("71"));
        QTRY_COMPARE(events().last().what, QStringLiteral("stop"));
    }

    void whileThePcIsLockedTheSeatStaysOnTheLockedSession()
    {
        startService({});
        storeProfile(true);
        logind_->activate(QStringLiteral("51"));
        logind_->appear(pupilSession(QStringLiteral("51")));
        QTRY_COMPARE(starts().size(), 1);
        logind_->appear(pupilSession(QStringLiteral("52")));

        // Another pupil's session, then a text console without a session: the seat comes back.
        for (const QString& away : {QStringLiteral("52"), QString()}) {
            const qsizetype before = logind_->activations().size();
            logind_->activate(away);
            QTRY_COMPARE(logind_->activations().size(), before + 1);
            QCOMPARE(logind_->activations().last(), QStringLiteral("51"));
            QCOMPARE(logind_->active(), QStringLiteral("51"));
        }
        QCOMPARE(starts().size(), 1);
        QCOMPARE(events().size(), 1); // the agent was never moved nor stopped

        // Unlocked, the seat may go to the other pupil, and the agent follows it.
        storeProfile(false);
        logind_->activate(QStringLiteral("52"));
        QTRY_COMPARE(starts().size(), 2);
        QCOMPARE(starts().last().session, QStringLiteral("52"));
        QCOMPARE(logind_->active(), QStringLiteral("52"));
        logind_->vanish(QStringLiteral("52"));
        logind_->vanish(QStringLiteral("51"));
        QTRY_COMPARE(events().last().what, QStringLiteral("stop"));
        logind_->activate(QString());
    }

    void withoutSystemBusOrLogindItSaysWhatIsMissingOnceAndEnds()
    {
        // No system bus at all.
        {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("no-bus")));
            const auto [code, lines] = runToTheEnd(environment);
            QCOMPARE(code, 1);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(QStringLiteral("there is no system bus")), qPrintable(lines.first()));
            QVERIFY(lines.first().contains(QStringLiteral("no agent is started")));
        }
        // A system bus without logind.
        {
            QProcess otherBus;
            otherBus.start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
            QVERIFY(otherBus.waitForStarted());
            QTRY_VERIFY(otherBus.canReadLine() || otherBus.waitForReadyRead(100));
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromUtf8(otherBus.readLine()).trimmed());
            const auto [code, lines] = runToTheEnd(environment);
            otherBus.kill();
            otherBus.waitForFinished();
            QCOMPARE(code, 1);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(QStringLiteral("systemd-logind does not answer")), qPrintable(lines.first()));
        }
        // The unit gives up after a few such starts instead of trying every 3 s for ever.
        const QString unit = QString::fromUtf8(varnel::testing::readFileOrNothing(QStringLiteral(SESSION_SERVICE_UNIT)));
        const QString unitSection = unit.section(QStringLiteral("[Service]"), 0, 0);
        QVERIFY(unitSection.contains(QStringLiteral("\nStartLimitIntervalSec=60\n")));
        QVERIFY(unitSection.contains(QStringLiteral("\nStartLimitBurst=5\n")));
    }

private:
    QString eventLog() const { return folder_.filePath(QStringLiteral("events")); }
    // The agent's stored profile in its home's default data folder.
    QString storedProfile() const { return folder_.filePath(QStringLiteral("data/restrict.dat")); }

    // Stores a profile as the agent does on arrival: with the lock screen, or with the right
    // mouse button only.
    void storeProfile(bool lockScreen)
    {
        RestrictionProfile::Content content;
        content.flags.set(lockScreen ? Restriction::Screen : Restriction::RightButton, true);
        QVERIFY(QDir().mkpath(folder_.filePath(QStringLiteral("data"))));
        QFile::remove(storedProfile());
        std::ofstream(storedProfile().toStdString(), std::ios::binary)
            << TreeListStream::write(RestrictionProfile::build(content));
    }

    FakeLogind::Session pupilSession(const QString& id) const
    {
        return {id, static_cast<uint>(::getuid()), QStringLiteral("pupil") + id, QStringLiteral("user"), QStringLiteral(":42"),
                static_cast<uint>(::getpid())};
    }

    void startService(QStringList extra)
    {
        service_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        service_.start(QStringLiteral(SESSION_SERVICE_PROGRAM),
                       QStringList{QStringLiteral("--launcher"), launcher_, QStringLiteral("--home"), folder_.path(),
                                   QStringLiteral("--run-dir"), folder_.filePath(QStringLiteral("run"))}
                           + extra);
        QVERIFY(service_.waitForStarted());
    }

    // Runs the service until it ends by itself: its exit code and the lines it wrote.
    std::pair<int, QStringList> runToTheEnd(const QProcessEnvironment& environment)
    {
        QProcess service;
        service.setProcessEnvironment(environment);
        service.start(QStringLiteral(SESSION_SERVICE_PROGRAM),
                      {QStringLiteral("--launcher"), launcher_, QStringLiteral("--run-dir"), folder_.filePath(QStringLiteral("run"))});
        if (!service.waitForFinished(10000)) {
            service.kill();
            service.waitForFinished();
            return {-1, {}};
        }
        const QString output = QString::fromUtf8(service.readAllStandardError() + service.readAllStandardOutput());
        return {service.exitCode(), output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
    }

    QList<AgentEvent> events() const
    {
        QList<AgentEvent> result;
        for (const QByteArray& line : varnel::testing::readFileOrNothing(eventLog()).split('\n')) {
            const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(' '));
            if (fields.size() < 2)
                continue;
            result.append({fields[0].toLongLong(), fields[1], fields.value(2) == QLatin1String("1"), fields.value(3),
                           fields.value(4).toLongLong(), fields.value(5) == QLatin1String("1")});
        }
        return result;
    }

    // What the service decided after each death of the agent, in order: how long the agent had
    // run and how long the service waits before it starts it again.
    QList<std::pair<int, int>> decidedRestarts() const
    {
        static const QRegularExpression decided(QStringLiteral("after (\\d+) ms[^;\n]*; starting it again in (\\d+) ms"));
        QList<std::pair<int, int>> result;
        for (auto match = decided.globalMatch(serviceLog_); match.hasNext();) {
            const QRegularExpressionMatch next = match.next();
            result.append({next.captured(1).toInt(), next.captured(2).toInt()});
        }
        return result;
    }
    QList<int> decidedDelays() const
    {
        QList<int> result;
        for (const auto& [ranMs, delayMs] : decidedRestarts())
            result.append(delayMs);
        return result;
    }

    QList<AgentEvent> starts() const
    {
        QList<AgentEvent> result = events();
        result.removeIf([](const AgentEvent& event) { return event.what != QLatin1String("start"); });
        return result;
    }

    QTemporaryDir folder_;
    QString launcher_;
    std::unique_ptr<varnel::testing::PrivateBus> bus_;
    std::unique_ptr<FakeLogind> logind_;
    QProcess service_;
    QString serviceLog_;
};

QTEST_GUILESS_MAIN(AgentLifecycleTest)
#include "AgentLifecycleTest.moc"
