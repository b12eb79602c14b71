#pragma once
// The master's command server `IPServer` with its request workers: the keyword table in its fixed
// order, the replies, and the sign-out of dropped connections. Start-up activates it on
// MasterCommandPort after the stream intake and before the FTP server.
#include "master/core/MasterServer.h"
#include "master/core/net/IPServer.h"
#include "master/core/server/RequestWorkers.h"

#include <QObject>

namespace varnel::master {

class MasterCommandServer : public QObject, public MasterServer {
    Q_OBJECT
public:
    explicit MasterCommandServer(TMainObject& main, QObject* parent = nullptr);

    QString name() const override { return QStringLiteral("IPServer"); }
    // Listens on all interfaces at the command port; throws std::runtime_error when it cannot.
    void activate(const MasterPorts& ports) override;
    void deactivate() override { server.close(); }
    int connectionCount() const override { return server.connectionCount(); }

    // Listens at `port` on `address`; throws std::runtime_error when the port cannot be bound.
    void listen(quint16 port, const QHostAddress& address = QHostAddress::Any);

    net::IPServer& ipServer() { return server; }
    RequestWorkers& workers() { return bodies; }

signals:
    // The number of open client connections changed (the label beside "Clients").
    void connectionCountChanged(int count);

private:
    void buildKeywordTable();
    void answer(const net::CommandRequest& request, const TreeList& reply);
    // For a request answered later: keeps the reply's place among the connection's replies and
    // hands `start` the function that sends it.
    void answerLater(const net::CommandRequest& request,
        const std::function<void(std::function<void(const TreeList&)> send)>& start);

    RequestWorkers bodies;
    net::CommandDispatcher dispatcher;
    net::IPServer server;
};

} // namespace varnel::master
