#pragma once
// A master on loopback for the agent's tests: it records every line a client sends and answers
// `LOGIN`, `SECURE` and the other requests with a reply block, like the master's command server.
#include "client/tests/ClientTestSupport.h"
#include "common/BlockParser.h"
#include "common/LineParser.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <string>

namespace varnel::client::test {

class FakeMaster : public QObject {
    Q_OBJECT
public:
    // Listens on `port` of the test process's own loopback address, or of `address`.
    bool listen(quint16 port);
    bool listen(quint16 port, const QHostAddress& address);
    void stop(); // closes the listener and every connection

    // The reply block (raw bytes) sent for lines starting with `keyword`; keywords without one
    // get no answer.
    void setReply(const std::string& keyword, std::string reply) { replies_[keyword] = std::move(reply); }
    void clearReply(const std::string& keyword) { replies_.erase(keyword); }

    // Every line received, in order, without CR LF.
    QList<std::string> lines;
    int connectionCount = 0;
    int openConnections() const;
    QList<QPointer<QTcpSocket>> sockets;

signals:
    void lineReceived(const std::string& line);

private:
    void accept();

    QTcpServer server_;
    std::map<std::string, std::string> replies_;
};

// A ReplyTree with one row per text.
std::string replyTree(std::initializer_list<std::string> texts);

} // namespace varnel::client::test
