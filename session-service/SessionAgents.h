#pragma once
// Runs the agent in the pupil's session: for the session served it starts the launcher (which
// brings the data folder up to date and then becomes the agent), starts it again when it dies,
// and stops it when the session ends, so the agent signs out. An agent that ends by itself with
// exit code 0 (the teacher's "Beenden", an unregistered PC) stays ended until the next session.
// One agent serves the PC (one registration, one set of ports): a second session on the seat
// waits until the first has ended. Everything runs on the main thread.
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
        int restartDelayMs = 3000;   // before a dead agent is started again; doubles while it keeps dying at once
        int stopTimeoutMs = 5000;    // for an agent to sign out before it is killed
    };
    // The session's properties now, or nothing when it has gone.
    using SessionState = std::function<std::optional<SeatSession>(const SeatSession&)>;
    using Log = std::function<void(const QString&)>;

    SessionAgents(Options options, const SessionEnvironment& environment, SessionState state, Log log,
                  QObject* parent = nullptr);
    ~SessionAgents() override;

    void sessionStarted(const SeatSession& session);
    void sessionEnded(const QString& id);
    // The service stops: the agent signs out; returns once it has ended (or was killed).
    void stopAll();

    // The session served now, and the process of its agent (0 when none runs).
    QString servedSession() const { return served_ ? served_->id : QString(); }
    qint64 agentProcessId() const;

private:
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
};

} // namespace varnel::session
