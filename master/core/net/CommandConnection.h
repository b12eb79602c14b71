#pragma once
// One client connection to the master's command port: reads command lines as they arrive
// (at most LineParser::MaxLineBytes each) and writes reply blocks. Owned by IPServer, which
// watches its socket with epoll on the main thread; nothing here blocks or waits.
//
// Each turn of the event loop a connection reads one share of bytes and hands on at most a few
// lines, so a PC that floods lines is served no faster than the others and never starves them;
// a connection whose waiting lines pass a bound is cut. Replies leave in the order of the lines
// that asked for them, also when some are answered later than others (see reserveReply).
//
// A peer that does not read its replies holds only so much: the replies waiting for one
// connection, and for all connections of one address together, are bounded (passing a bound ends
// the connection), and once replies wait for the peer, it must take them at a minimum rate, or
// the connection is ended and what waited for it freed.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QString>

#include "common/LineParser.h"
#include "master/core/net/MinimumRate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::master::net {

// The peer's address as the system records it: plain dotted IPv4 for IPv4 peers, also when they
// reach a dual-stack listener as IPv4-mapped IPv6 addresses.
QString addressText(const QHostAddress& address);

// How much of its replies a peer may leave unread, and how fast it must read them.
struct ReplyLimits {
    // Unsent bytes of one connection.
    std::size_t perConnection = 16 * 1024 * 1024;
    // Unsent bytes of all connections of one address together.
    std::size_t perAddress = 32 * 1024 * 1024;
    // Measured from the moment the replies wait for the peer, until they have all left.
    MinimumRate reading;
};

// The unsent reply bytes of all connections of one address, shared by them.
using AddressReplyBytes = std::shared_ptr<std::size_t>;

class CommandConnection : public QObject {
    Q_OBJECT
public:
    // What one connection gets in one turn of the event loop: the bytes read from its socket and
    // the lines handed on.
    static constexpr std::size_t ReadBytesPerTurn = 64 * 1024;
    static constexpr int LinesPerTurn = 8;
    // Lines read and not yet handed on; a pupil PC sends one line and waits for its answer, so a
    // peer past this bound is flooding, and is cut.
    static constexpr std::size_t MaxWaitingLines = 256;

    // The place of a reply in the connection's order of replies (reserveReply).
    using ReplyPlace = std::uint64_t;

    // Takes over the connected, non-blocking socket `fd`, which IPServer has added to `epollFd`.
    // `serial` orders connections by the time they were accepted.
    // `addressReplies` is shared with the other connections of its address.
    CommandConnection(int fd, int epollFd, const QString& peerAddress, quint64 serial, const ReplyLimits& replyLimits,
        AddressReplyBytes addressReplies, QObject* parent = nullptr);
    ~CommandConnection() override;

    const AddressReplyBytes& addressReplyBytes() const { return addressUnsent; }
    // Reply bytes not yet taken by the socket.
    std::size_t unsentBytes() const { return unsentSize; }

    const QString& peerAddress() const { return peer; }
    quint64 serial() const { return number; }
    bool isOpen() const { return !ended; }
    qintptr socketDescriptor() const { return socket; }

    // Writes one length-prefixed block after every reply reserved before it; false (and nothing
    // sent) when the connection has closed.
    bool sendBlock(std::string_view payload) { return sendReply(reserveReply(), payload); }
    // Reserves the next place among the replies of this connection, for a request answered later;
    // replies behind it wait until it is filled (sendReply) or given up (dropReply).
    ReplyPlace reserveReply();
    // Fills a reserved place with a block; false when the connection has closed.
    bool sendReply(ReplyPlace place, std::string_view payload);
    // Gives up a reserved place without sending anything.
    void dropReply(ReplyPlace place);

    // The client idents that signed in on this connection with LOGIN; true when the ident is new here.
    bool noteSignedIn(const QString& clientIdent)
    {
        if (clients.contains(clientIdent))
            return false;
        clients.append(clientIdent);
        return true;
    }
    void forgetSignIns() { clients.clear(); }
    const QStringList& signedInClients() const { return clients; }

    // Ends the connection; `closed` follows.
    void abort();

    // Called by IPServer with the epoll events of the socket: writes what is pending and reads
    // this turn's share of bytes.
    void handleEvents(std::uint32_t events);
    // Hands on this turn's share of the waiting lines (lineReceived); true when lines are still
    // waiting afterwards.
    bool dispatchWaiting();
    bool hasWaitingLines() const { return !ended && !waiting.empty(); }

signals:
    // One line without its LF and the one CR before it, as the peer sent its bytes (cp1252).
    void lineReceived(varnel::master::net::CommandConnection* connection, const std::string& line);
    // The connection has ended, for whatever reason (peer closed, line too long, network error).
    // Emitted once; `reason` says why for the log.
    void closed(varnel::master::net::CommandConnection* connection, const QString& reason);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Reply {
        bool settled = false;
        std::optional<std::string> block; // nothing: the place was given up
    };

    void readShare();
    void settle(ReplyPlace place, std::optional<std::string> block);
    void queueUnsent(std::string block);
    void writePending();
    void sent(std::size_t bytes);
    void freeUnsent();
    void watchForWriting(bool on);
    // Ends the connection later, from the event loop: used where the caller is in the middle of
    // something (a worker writing its reply) that must not see the connection vanish.
    void finishLater(const QString& reason);
    void finish(const QString& reason);

    int socket;
    int epoll;
    QString peer;
    quint64 number;
    LineParser lines;
    // Lists that allocate nothing while empty: most connections are idle most of the time.
    QList<std::string> waiting;
    QList<Reply> replies; // from place firstPlace on
    ReplyPlace firstPlace = 0;
    QList<std::string> unsent;     // whole blocks, the first one sent up to `sentOfFirst`
    std::size_t sentOfFirst = 0;
    std::size_t unsentSize = 0;
    ReplyLimits limits;
    AddressReplyBytes addressUnsent;
    // While replies wait for the peer: how long it may take to read them.
    std::unique_ptr<MinimumRateClock> readingClock;
    int readingTimer = 0;
    QStringList clients; // mostly one: a hash set would cost a PC more than a kilobyte
    bool ended = false;
    bool finishing = false;
    bool watchingForWriting = false;
};

} // namespace varnel::master::net
