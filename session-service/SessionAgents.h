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
// an agent that keeps dying right after its start is tried less and less often. While the PC is
// locked (StoredLock) that pause is never made: a pupil who kills every new agent at once would
// have the PC unlocked for most of it. A dead agent of a locked PC is started again at once,
// every time, at most one start a second (what a crash loop then costs). But on X11 no client can
// keep another from disconnecting it, so a pupil's program may kill each new agent the moment
// it shows its lock: while the PC is locked, the third death of its agent within ten seconds
// ends the pupil's session through logind. The agent of the next session served starts as after
// a restart (the stored profile, the lock, before anything else) and hears that the session
// before was ended (EndedSessionVariable), which it reports to the console.
//
// While the PC is locked the seat also stays on the session served: when the seat's active
// session changes to another (a text console, the greeter, another pupil's session), the served
// session is made active again at once, since an X grab cannot stop every way of switching.
// Everything runs on the main thread.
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
        int lockedStartIntervalMs = 1000; // between two starts of the agent of a locked PC
        int lockedDeathsToEndSession = 3;   // deaths of the agent of a locked PC within
        int lockedDeathsWindowMs = 10000;   // this time that end the pupil's session
    };
    // The session's properties now, or nothing when it has gone.
    using SessionState = std::function<std::optional<SeatSession>(const SeatSession&)>;
    using Log = std::function<void(const QString&)>;
    // What the service asks of the PC and the seat besides the sessions' properties.
    struct Seat {
        SessionState state;
        std::function<bool()> pcLocked;                      // StoredLock
        std::function<void(const SeatSession&)> activate;    // makes the session the seat's active one
        // Ends the session (logind's TerminateSession); `done` hears whether it will end.
        std::function<void(const SeatSession&, std::function<void(bool ended)> done)> terminate;
    };

    SessionAgents(Options options, const SessionEnvironment& environment, Seat seat, Log log,
                  QObject* parent = nullptr);
    ~SessionAgents() override;

    // A session of the seat that an agent can serve (SeatSession::isServedOn) is there.
    void sessionStarted(const SeatSession& session);
    // That session is the seat's active one now.
    void sessionActivated(const SeatSession& session);
    // The seat's active session is now one the agent does not serve (`id` empty: none, as on a
    // text console without a login).
    void otherSessionActivated(const QString& id);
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
    // True when the seat was sent back to the served session because the PC is locked.
    bool holdSeat(const QString& activeId);
    // Counts a death of the agent of the locked PC; true when it is one too many.
    bool tooManyLockedDeaths();
    void endServedSession();
    void restartAfter(int delayMs);

    Options options_;
    const SessionEnvironment& environment_;
    Seat seat_;
    Log log_;
    std::optional<SeatSession> served_;
    QList<SeatSession> waiting_;
    std::unique_ptr<QProcess> agent_;
    QTimer restart_;
    QElapsedTimer running_; // since the agent's last start
    int restartDelayMs_;
    bool nextStartIsRestart_ = false;
    QElapsedTimer clock_;
    QList<qint64> lockedDeaths_;  // on clock_, within the last lockedDeathsWindowMs
    QString ending_;              // the session logind was asked to end
    bool sessionWasEnded_ = false; // the next session served is told so
    QString toldOfEnd_;           // the session whose agents are told so
};

} // namespace varnel::session
