#include "session-service/SessionAgents.h"

#include "platform/AgentRestart.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace varnel::session {

namespace {

constexpr int MaxRestartDelayMs = 60000;
const QString ActiveState = QStringLiteral("active");

} // namespace

SessionAgents::SessionAgents(Options options, const SessionEnvironment& environment, Seat seat, Log log,
                             QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , environment_(environment)
    , seat_(std::move(seat))
    , log_(std::move(log))
    , restartDelayMs_(options_.restartDelayMs)
{
    restart_.setSingleShot(true);
    connect(&restart_, &QTimer::timeout, this, &SessionAgents::startAgent);
    clock_.start();
}

SessionAgents::~SessionAgents() { stopAll(); }

qint64 SessionAgents::agentProcessId() const
{
    return agent_ && agent_->state() != QProcess::NotRunning ? agent_->processId() : 0;
}

bool SessionAgents::isKnown(const QString& id) const
{
    return (served_ && served_->id == id)
        || std::any_of(waiting_.begin(), waiting_.end(), [&](const SeatSession& s) { return s.id == id; });
}

void SessionAgents::sessionStarted(const SeatSession& session)
{
    if (isKnown(session.id)) {
        if (session.state == ActiveState)
            sessionActivated(session);
        return;
    }
    if (!served_) {
        serve(session);
        return;
    }
    if (session.state == ActiveState) {
        sessionActivated(session); // unless the PC is locked
        return;
    }
    log_(QStringLiteral("session %1 of %2 waits in the background: the agent serves the active session %3")
             .arg(session.id, session.userName, served_->id));
    waiting_.append(session);
}

void SessionAgents::sessionActivated(const SeatSession& session)
{
    if (served_ && served_->id == session.id)
        return;
    if (holdSeat(session.id)) {
        // The session stays where it is, waiting in the background.
        if (!isKnown(session.id))
            waiting_.append(session);
        return;
    }
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [&](const SeatSession& s) { return s.id == session.id; }),
                   waiting_.end());
    switchTo(session);
}

void SessionAgents::otherSessionActivated(const QString& id)
{
    if (served_ && served_->id != id)
        holdSeat(id);
}

bool SessionAgents::holdSeat(const QString& activeId)
{
    if (!served_ || !seat_.pcLocked || !seat_.activate || !seat_.pcLocked())
        return false;
    log_(QStringLiteral("the seat switched to %1 while the PC is locked: session %2 of %3 is made active again")
             .arg(activeId.isEmpty() ? QStringLiteral("no session") : QStringLiteral("session ") + activeId, served_->id,
                  served_->userName));
    seat_.activate(*served_);
    return true;
}

void SessionAgents::switchTo(const SeatSession& session)
{
    if (served_) {
        // The session left goes on in the background; its agent signs out, and the one agent of
        // the PC serves the pupil now at the seat.
        log_(QStringLiteral("session %1 of %2 is the seat's active session now: the agent leaves session %3")
                 .arg(session.id, session.userName, served_->id));
        stopAgent();
        environment_.forget(*served_);
        waiting_.prepend(*served_);
        served_.reset();
        // The PC's agent goes on in the other session: its profile holds there from the start.
        serve(session, true);
        return;
    }
    serve(session);
}

void SessionAgents::serve(const SeatSession& session, bool goesOn)
{
    served_ = session;
    restartDelayMs_ = options_.restartDelayMs;
    lockedDeaths_.clear();
    // After a session was ended for killing its agent, the next one meets the stored profile
    // before anything else, as after a restart, and its agent tells the console.
    nextStartIsRestart_ = goesOn || sessionWasEnded_;
    if (sessionWasEnded_) {
        toldOfEnd_ = session.id;
        sessionWasEnded_ = false;
    }
    startAgent();
}

void SessionAgents::sessionEnded(const QString& id)
{
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [&](const SeatSession& s) { return s.id == id; }),
                   waiting_.end());
    if (id == ending_)
        ending_.clear();
    if (id == toldOfEnd_)
        toldOfEnd_.clear();
    if (!served_ || served_->id != id)
        return;
    log_(QStringLiteral("session %1 of %2 ended").arg(id, served_->userName));
    stopAgent();
    environment_.forget(*served_);
    served_.reset();
    serveNext();
}

void SessionAgents::serveNext()
{
    // The active one of the sessions left, else the one that waited longest.
    QList<SeatSession> candidates;
    for (const SeatSession& waiting : std::exchange(waiting_, {})) {
        const std::optional<SeatSession> now = seat_.state(waiting);
        if (now && now->isServedOn(waiting.seat))
            candidates.append(*now);
    }
    const auto active = std::find_if(candidates.begin(), candidates.end(),
                                      [](const SeatSession& s) { return s.state == ActiveState; });
    if (candidates.isEmpty())
        return;
    const SeatSession next = active != candidates.end() ? *active : candidates.first();
    candidates.removeIf([&](const SeatSession& s) { return s.id == next.id; });
    waiting_ = candidates;
    serve(next);
}

void SessionAgents::startAgent()
{
    if (!served_ || served_->id == ending_)
        return;
    // The session may have ended while nobody watched (logind keeps a closing session until its
    // last process is gone).
    const std::optional<SeatSession> now = seat_.state(*served_);
    if (!now || !now->isServedOn(served_->seat)) {
        sessionEnded(served_->id);
        return;
    }
    served_ = *now;
    agent_ = std::make_unique<QProcess>();
    agent_->setProcessChannelMode(QProcess::ForwardedChannels);
    agent_->setInputChannelMode(QProcess::ForwardedInputChannel);
    try {
        QProcessEnvironment environment = environment_.forAgent(*served_);
        if (nextStartIsRestart_)
            environment.insert(QString::fromLatin1(AgentRestartVariable), QStringLiteral("1"));
        if (served_->id == toldOfEnd_)
            environment.insert(QString::fromLatin1(EndedSessionVariable), QStringLiteral("1"));
        agent_->setProcessEnvironment(environment);
    } catch (const std::exception& error) {
        log_(QStringLiteral("session %1: %2").arg(served_->id, QString::fromStdString(error.what())));
        agent_.reset();
        return;
    }
    connect(agent_.get(), &QProcess::finished, this, &SessionAgents::agentEnded);
    agent_->start(options_.launcher, {QStringLiteral("--home"), options_.home});
    if (!agent_->waitForStarted(5000)) {
        log_(QStringLiteral("session %1: cannot start %2: %3").arg(served_->id, options_.launcher, agent_->errorString()));
        agent_.reset();
        nextStartIsRestart_ = true;
        restart_.start(restartDelayMs_);
        return;
    }
    running_.start();
    log_(QStringLiteral("session %1 of %2 on display %3: agent started (process %4)")
             .arg(served_->id, served_->userName, served_->display)
             .arg(agent_->processId()));
}

void SessionAgents::agentEnded(int exitCode, QProcess::ExitStatus status)
{
    if (!served_)
        return;
    if (status == QProcess::NormalExit && exitCode == 0) {
        log_(QStringLiteral("session %1: the agent ended").arg(served_->id));
        return;
    }
    // Killed after it ran for a while: back at once, every time. Dying right after its start
    // (no display yet, a broken update) it is tried less and less often, unless the PC is locked:
    // then it is back at once too, one start a second at most.
    int delay = 0;
    const bool locked = seat_.pcLocked && seat_.pcLocked();
    if (!locked)
        lockedDeaths_.clear();
    else if (tooManyLockedDeaths()) {
        endServedSession();
        return;
    }
    if (locked) {
        restartDelayMs_ = options_.restartDelayMs;
        delay = static_cast<int>(std::max<qint64>(0, options_.lockedStartIntervalMs - running_.elapsed()));
    } else if (running_.elapsed() >= options_.steadyRunMs) {
        restartDelayMs_ = options_.restartDelayMs;
    } else {
        delay = restartDelayMs_;
        restartDelayMs_ = std::min(restartDelayMs_ * 2, MaxRestartDelayMs);
    }
    log_(QStringLiteral("session %1: the agent died (%2 %3) after %4 ms%5; starting it again in %6 ms")
             .arg(served_->id, status == QProcess::CrashExit ? QStringLiteral("signal or crash") : QStringLiteral("exit code"))
             .arg(exitCode)
             .arg(running_.elapsed())
             .arg(locked ? QStringLiteral(" while the PC is locked") : QString())
             .arg(delay));
    restartAfter(delay);
}

void SessionAgents::restartAfter(int delayMs)
{
    nextStartIsRestart_ = true;
    restart_.start(delayMs);
}

bool SessionAgents::tooManyLockedDeaths()
{
    const qint64 now = clock_.elapsed();
    lockedDeaths_.append(now);
    lockedDeaths_.removeIf([&](qint64 at) { return now - at > options_.lockedDeathsWindowMs; });
    return lockedDeaths_.size() >= options_.lockedDeathsToEndSession;
}

void SessionAgents::endServedSession()
{
    log_(QStringLiteral("session %1 of %2: the agent died %3 times within %4 ms while the PC is locked; the session "
                        "is ended")
             .arg(served_->id, served_->userName)
             .arg(lockedDeaths_.size())
             .arg(options_.lockedDeathsWindowMs));
    lockedDeaths_.clear();
    const QString id = served_->id;
    ending_ = id;
    sessionWasEnded_ = true;
    const auto refused = [this, id] {
        // The agent fights on: it is back at once, as for any death while the PC is locked.
        sessionWasEnded_ = false;
        if (ending_ != id)
            return;
        ending_.clear();
        if (served_ && served_->id == id)
            restartAfter(0);
    };
    if (!seat_.terminate) {
        refused();
        return;
    }
    seat_.terminate(*served_, [self = QPointer<SessionAgents>(this), refused](bool ended) {
        if (self && !ended)
            refused();
    });
}

void SessionAgents::stopAgent()
{
    restart_.stop();
    if (!agent_)
        return;
    disconnect(agent_.get(), &QProcess::finished, this, &SessionAgents::agentEnded);
    if (agent_->state() != QProcess::NotRunning) {
        // SIGTERM: the agent signs out from the master and closes.
        agent_->terminate();
        if (!agent_->waitForFinished(options_.stopTimeoutMs)) {
            log_(QStringLiteral("the agent did not end in time; killed"));
            agent_->kill();
            agent_->waitForFinished(1000);
        }
    }
    agent_.reset();
}

void SessionAgents::stopAll()
{
    waiting_.clear();
    stopAgent();
    if (served_)
        environment_.forget(*served_);
    served_.reset();
}

} // namespace varnel::session
