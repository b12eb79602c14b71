#pragma once
// Runs the agent in the pupil's session: for the session served it starts the launcher (which
// brings the data folder up to date and then becomes the agent), starts it again when it dies,
// and stops it when the session ends, so the agent signs out. An agent that ends by itself with
// exit code 0 (the teacher's "Beenden", an unregistered PC) stays ended until the next session.
// One agent serves the PC (one registration, one set of ports), and it serves the seat's active
// session: when another pupil's session becomes active (user switching), the agent signs out of
// the one left and starts in the active one as it would after a restart, so every pupil at the
// seat meets the same profile from the first moment.
// A session left in the background waits until it is active again or the served one ends.
//
// An agent that dies after it ran for a while (a pupil who closed its X connection) is started
// again at once, and told so (AgentRestart), so its locks are back before anything else; only
// an agent that keeps dying right after its start is tried less and less often. Everything runs
// on the main thread.
#include "session-service/SeatSession.h"
#include "session-service/SessionEnvironment.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::session {

class SessionAgents : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString launcher;            // VarnelStart
        QString home;                // the launcher's folder (--home)
        int restartDelayMs = 3000;   // before an agent that died right after its start is started again;
                                     // doubles (up to a minute) while it keeps doing so
        int steadyRunMs = 5000;      // an agent that ran this long is started again at once
        int stopTimeoutMs = 5000;    // for an agent to sign out before it is killed
    };
    // The session's properties now, or nothing when it has gone.
    using SessionState = std::function<std::optional<SeatSession>(const SeatSession&)>;
    using Log = std::function<void(const QString&)>;

    SessionAgents(Options options, const SessionEnvironment& environment, SessionState state, Log log,
                  QObject* parent = nullptr);
    ~SessionAgents() override;

    // A session of the seat that an agent can serve (SeatSession::isServedOn) is there.
    void sessionStarted(const SeatSession& session);
    // That session is the seat's active one now.
    void sessionActivated(const SeatSession& session);
    void sessionEnded(const QString& id);
    // The service stops: the agent signs out; returns once it has ended (or was killed).
    void stopAll();

    // The session served now, and the process of its agent (0 when none runs).
    QString servedSession() const { return served_ ? served_->id : QString(); }
    qint64 agentProcessId() const;

private:
    // `goesOn`: the agent was serving another session of the seat a moment ago; it starts as a
    // restart (AgentRestart), with its stored profile first.
    void serve(const SeatSession& session, bool goesOn = false);
    void switchTo(const SeatSession& session);
    bool isKnown(const QString& id) const;
    void startAgent();
    void agentEnded(int exitCode, QProcess::ExitStatus status);
    void stopAgent();
    void serveNext();

    Options options_;
    const SessionEnvironment& environment_;
    SessionState state_;
    Log log_;
    std::optional<SeatSession> served_;
    QList<SeatSession> waiting_;
    std::unique_ptr<QProcess> agent_;
    QTimer restart_;
    QElapsedTimer running_;
    int restartDelayMs_;
    bool nextStartIsRestart_ = false;
};

} // namespace varnel::session
