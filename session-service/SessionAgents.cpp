#include "session-service/SessionAgents.h"

#include <algorithm>

namespace varnel::session {

namespace {

constexpr int MaxRestartDelayMs = 60000;
// An agent that ran this long before it died is started again after the first delay.
constexpr int SteadyRunMs = 60000;

} // namespace

SessionAgents::SessionAgents(Options options, const SessionEnvironment& environment, SessionState state, Log log,
                             QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , environment_(environment)
    , state_(std::move(state))
    , log_(std::move(log))
    , restartDelayMs_(options_.restartDelayMs)
{
    restart_.setSingleShot(true);
    connect(&restart_, &QTimer::timeout, this, &SessionAgents::startAgent);
}

SessionAgents::~SessionAgents() { stopAll(); }

qint64 SessionAgents::agentProcessId() const
{
    return agent_ && agent_->state() != QProcess::NotRunning ? agent_->processId() : 0;
}

void SessionAgents::sessionStarted(const SeatSession& session)
{
    if ((served_ && served_->id == session.id)
        || std::any_of(waiting_.begin(), waiting_.end(), [&](const SeatSession& s) { return s.id == session.id; }))
        return;
    if (served_) {
        log_(QStringLiteral("session %1 of %2 waits: the agent serves session %3")
                 .arg(session.id, session.userName, served_->id));
        waiting_.append(session);
        return;
    }
    served_ = session;
    restartDelayMs_ = options_.restartDelayMs;
    startAgent();
}

void SessionAgents::sessionEnded(const QString& id)
{
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [&](const SeatSession& s) { return s.id == id; }),
                   waiting_.end());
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
    while (!waiting_.isEmpty() && !served_) {
        const SeatSession next = waiting_.takeFirst();
        const std::optional<SeatSession> now = state_(next);
        if (now && now->isServedOn(next.seat))
            sessionStarted(*now);
    }
}

void SessionAgents::startAgent()
{
    if (!served_)
        return;
    // The session may have ended while nobody watched (logind keeps a closing session until its
    // last process is gone).
    const std::optional<SeatSession> now = state_(*served_);
    if (!now || !now->isServedOn(served_->seat)) {
        sessionEnded(served_->id);
        return;
    }
    served_ = *now;
    agent_ = std::make_unique<QProcess>();
    agent_->setProcessChannelMode(QProcess::ForwardedChannels);
    agent_->setInputChannelMode(QProcess::ForwardedInputChannel);
    try {
        agent_->setProcessEnvironment(environment_.forAgent(*served_));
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
    // An agent that keeps dying at once (no display yet, a broken update) is tried less often.
    if (running_.elapsed() >= SteadyRunMs)
        restartDelayMs_ = options_.restartDelayMs;
    const int delay = restartDelayMs_;
    restartDelayMs_ = std::min(restartDelayMs_ * 2, MaxRestartDelayMs);
    log_(QStringLiteral("session %1: the agent died (%2 %3); starting it again in %4 ms")
             .arg(served_->id, status == QProcess::CrashExit ? QStringLiteral("signal or crash") : QStringLiteral("exit code"))
             .arg(exitCode)
             .arg(delay));
    restart_.start(delay);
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
