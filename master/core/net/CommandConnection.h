#pragma once
// One client connection to the master's command port: reads command lines as they arrive
// (at most LineParser::MaxLineBytes each) and writes reply blocks. Owned by IPServer, which
// watches its socket with epoll on the main thread; nothing here blocks or waits.
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

#include "common/LineParser.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::master::net {

// The peer's address as the system records it: plain dotted IPv4 for IPv4 peers, also when they
// reach a dual-stack listener as IPv4-mapped IPv6 addresses.
QString addressText(const QHostAddress& address);

class CommandConnection : public QObject {
    Q_OBJECT
public:
    // A peer that does not read its replies may leave at most this much unsent.
    static constexpr std::size_t MaxUnsentBytes = 16 * 1024 * 1024;

    // Takes over the connected, non-blocking socket `fd`, which IPServer has added to `epollFd`.
    // `serial` orders connections by the time they were accepted.
    CommandConnection(int fd, int epollFd, const QString& peerAddress, quint64 serial, QObject* parent = nullptr);
    ~CommandConnection() override;

    const QString& peerAddress() const { return peer; }
    quint64 serial() const { return number; }
    bool isOpen() const { return !ended; }
    qintptr socketDescriptor() const { return socket; }

    // Writes one length-prefixed block; false (and nothing sent) when the connection has closed.
    bool sendBlock(std::string_view payload);

    // The client idents that signed in on this connection with LOGIN.
    void noteSignedIn(const QString& clientIdent) { clients.insert(clientIdent); }
    void forgetSignIns() { clients.clear(); }
    const QSet<QString>& signedInClients() const { return clients; }

    // Ends the connection; `closed` follows.
    void abort();

    // Called by IPServer with the epoll events of the socket.
    void handleEvents(std::uint32_t events);

signals:
    // One line without its LF and the one CR before it, as the peer sent its bytes (cp1252).
    void lineReceived(varnel::master::net::CommandConnection* connection, const std::string& line);
    // The connection has ended, for whatever reason (peer closed, line too long, network error).
    // Emitted once; `reason` says why for the log.
    void closed(varnel::master::net::CommandConnection* connection, const QString& reason);

private:
    void readLines();
    bool takeLines();
    void writePending();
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
    std::string unsent;
    QSet<QString> clients;
    bool ended = false;
    bool finishing = false;
};

} // namespace varnel::master::net
