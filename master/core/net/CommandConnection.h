#pragma once
// One client connection to the master's command port: reads command lines as they arrive
// (at most LineParser::MaxLineBytes each) and writes reply blocks. Owned by IPServer; lives on
// the main thread like everything else of the server.
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

#include "common/LineParser.h"

#include <string>
#include <string_view>

class QTcpSocket;

namespace varnel::net {

// The peer's address as the system records it: plain dotted IPv4 for IPv4 peers, also when they
// reach a dual-stack listener as IPv4-mapped IPv6 addresses.
QString addressText(const QHostAddress& address);

class CommandConnection : public QObject {
    Q_OBJECT
public:
    // Takes over `socket`. `serial` orders connections by the time they were accepted.
    CommandConnection(QTcpSocket* socket, quint64 serial, QObject* parent = nullptr);
    ~CommandConnection() override;

    const QString& peerAddress() const { return peer; }
    quint64 serial() const { return number; }
    bool isOpen() const;
    qintptr socketDescriptor() const;

    // Writes one length-prefixed block; false (and nothing sent) when the connection has closed.
    bool sendBlock(std::string_view payload);

    // The client idents that signed in on this connection with LOGIN.
    void noteSignedIn(const QString& clientIdent) { clients.insert(clientIdent); }
    void forgetSignIns() { clients.clear(); }
    const QSet<QString>& signedInClients() const { return clients; }

    // Ends the connection; `closed` follows.
    void abort();

signals:
    // One line without its LF and the one CR before it, as the peer sent its bytes (cp1252).
    void lineReceived(varnel::net::CommandConnection* connection, const std::string& line);
    // The connection has ended, for whatever reason (peer closed, line too long, network error).
    // Emitted once; `reason` says why for the log.
    void closed(varnel::net::CommandConnection* connection, const QString& reason);

private:
    void readLines();
    void finish(const QString& reason);

    QTcpSocket* socket;
    QString peer;
    quint64 number;
    LineParser lines;
    QSet<QString> clients;
    bool ended = false;
};

} // namespace varnel::net
