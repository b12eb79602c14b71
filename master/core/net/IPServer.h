#pragma once
// The master's command server on MasterCommandPort: accepts the pupil PCs' connections, reads
// their command lines and hands each to the dispatcher, on the main thread, one line at a time
// in the order the lines arrive. Every accepted connection gets TCP keepalive. A connection
// that ends (LOGOUT and close, network failure, over-long line) is reported to the drop handler,
// which signs the PC out.
//
// The sockets are watched with one epoll set, which the event loop sees as a single descriptor:
// thousands of idle connections then cost nothing, and a PING wakes the program for that one
// connection only (one notifier per socket would make every wake-up scan all of them).
//
// One turn of the server reads what its sockets hold and then lets every connection with waiting
// lines hand on its share (CommandConnection); lines left over wait for the next turn, which runs
// after the event loop has served everything else. One address may hold only a bounded number
// of connections, so a single PC cannot use up the program's descriptors, and the log says at most
// one line a minute per address and kind about its connections, so a PC that opens and closes them
// as fast as it can does not fill the console's error output. The connections of one address share
// one bound on the replies waiting for them (CommandConnection).
#include "master/core/net/CommandConnection.h"
#include "master/core/net/CommandDispatcher.h"
#include "master/core/net/LoggedKeys.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

class QSocketNotifier;

namespace varnel::master::net {

class IPServer : public QObject {
    Q_OBJECT
public:
    // Called after a connection has ended and left the server's list of open connections.
    using DropHandler = std::function<void(CommandConnection& connection)>;

    explicit IPServer(const CommandDispatcher& dispatcher, QObject* parent = nullptr);
    ~IPServer() override;

    // Connections one address may hold at once; a further one is closed as soon as it is accepted.
    static constexpr int DefaultMaxConnectionsPerAddress = 64;

    void setDropHandler(DropHandler handler) { dropHandler = std::move(handler); }
    void setMaxConnectionsPerAddress(int limit) { maxPerAddress = limit; }
    // For the connections accepted from now on.
    void setReplyLimits(const ReplyLimits& limits) { replyLimits = limits; }

    // Starts listening; false with errorString() when the port cannot be bound.
    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const;
    bool isListening() const;
    quint16 serverPort() const;
    // Stops listening and ends every connection (without calling the drop handler).
    void close();

    // The number of open client connections (the label beside "Clients").
    int connectionCount() const { return static_cast<int>(open.size()); }
    // The open connections whose peer has this address, oldest first.
    QList<CommandConnection*> connectionsFrom(const QString& address) const;
    // The reply bytes waiting for the connections of this address.
    std::size_t unsentReplyBytesFrom(const QString& address) const;

signals:
    void connectionCountChanged(int count);
    // A turn has handed on its lines; what the handlers of these lines left for later (a batch of
    // database writes) is finished now.
    void turnFinished();

private:
    void processEvents();
    void serveWaitingLines();
    void acceptPending();
    bool admit(const QString& address);
    void pauseAccepting();
    void handleLine(CommandConnection* connection, const std::string& line);
    void handleClosed(CommandConnection* connection, const QString& reason);

    const CommandDispatcher& dispatcher;
    DropHandler dropHandler;
    int listener = -1;
    int epoll = -1;
    QSocketNotifier* notifier = nullptr;
    QString lastError;
    // Looked up on every drop, so a room's PCs going away at once cost each only its own address's list.
    QSet<CommandConnection*> open;
    QHash<QString, QList<CommandConnection*>> openPerAddress; // oldest first
    LoggedKeys connectionLines{std::chrono::minutes(1)}; // kind and address of the lines logged
    int maxPerAddress = DefaultMaxConnectionsPerAddress;
    ReplyLimits replyLimits;
    QList<CommandConnection*> withWaitingLines;
    bool turnPosted = false;
    bool acceptPaused = false; // out of descriptors: the listener rests for a while
    quint64 nextSerial = 1;
};

} // namespace varnel::master::net
