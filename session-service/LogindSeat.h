#pragma once
// The graphical sessions of one seat, from logind on the system bus: the sessions there at start,
// then each new one (SessionNew), each that ended (SessionRemoved), and the seat's active session
// whenever it changes (the seat's PropertiesChanged, e.g. when a second pupil signs in at the
// greeter and the seat switches to that session). A signal is only a cue:
// what a session is, and whether it has ended, is always asked from logind itself, so a program
// that sends such signals on the bus can neither start nor stop an agent. Each session's properties
// are asked from logind when it appears and whenever the service needs them again; logind
// answers at once, so these calls wait (at most two seconds) without an event loop.
#include "session-service/SeatSession.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QObject>

#include <functional>
#include <optional>

namespace varnel::session {

// One entry of logind's ListSessions: (susso).
struct LogindSessionEntry {
    QString id;
    uint uid = 0;
    QString userName;
    QString seat;
    QDBusObjectPath path;
};

class LogindSeat : public QObject {
    Q_OBJECT
public:
    explicit LogindSeat(QString seat, QObject* parent = nullptr);

    // Listens for logind's session signals and reports every session already there (queued, so
    // the caller connects first). False with `error` set without a system bus, without logind,
    // or when logind knows no such seat.
    bool start(QString& error);

    // The session's properties as logind tells them now; nothing when it is gone.
    std::optional<SeatSession> session(const QString& objectPath) const;

    // Asks logind to make the session the seat's active one (its Session.Activate: the seat
    // switches to that session's virtual terminal). Does not wait; a refusal is logged.
    void activate(const SeatSession& session);

    // Asks logind to end the session (its Manager.TerminateSession: every process of the
    // session is stopped and the display manager shows its greeter again). Does not wait;
    // `done` hears whether logind agreed (a refusal is also reported as failed).
    void terminate(const SeatSession& session, std::function<void(bool ended)> done);

    static void registerTypes();

signals:
    // A session of this seat that the agent serves (SeatSession::isServedOn).
    void sessionStarted(const varnel::session::SeatSession& session);
    // A session ended (for any session of logind; the receiver knows which it served).
    void sessionEnded(const QString& id);
    // A session the agent serves has become the seat's active session.
    void sessionActivated(const varnel::session::SeatSession& session);
    // The seat's active session is one the agent does not serve (the greeter's, a text
    // console's), or none (`id` empty: a text console without a login).
    void otherSessionActivated(const QString& id);
    // What went wrong when asking logind for something.
    void failed(const QString& message);

private slots:
    void SessionNew(const QString& id, const QDBusObjectPath& path);
    void SessionRemoved(const QString& id, const QDBusObjectPath& path);
    void seatPropertiesChanged();

private:
    bool watchSeat(QString& error);

    QString seat_;
    QString seatPath_;
};

QDBusArgument& operator<<(QDBusArgument& argument, const LogindSessionEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, LogindSessionEntry& entry);

} // namespace varnel::session

Q_DECLARE_METATYPE(varnel::session::LogindSessionEntry)
