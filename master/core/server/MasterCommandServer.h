#pragma once
// The master's command server with its request workers: the keyword table in its fixed order,
// the replies, and the sign-out of dropped connections.
#include "master/core/net/IPServer.h"
#include "master/core/server/RequestWorkers.h"

#include <QObject>

namespace varnel {

class MasterCommandServer : public QObject {
    Q_OBJECT
public:
    MasterCommandServer(TMainObject& main, MasterHooks& hooks, ProgramTreeRequest& programTree, QObject* parent = nullptr);

    // Listens on all interfaces at `port` (MasterCommandPort); throws std::runtime_error when the
    // port cannot be bound.
    void listen(quint16 port, const QHostAddress& address = QHostAddress::Any);
    void close() { server.close(); }

    int connectionCount() const { return server.connectionCount(); }
    net::IPServer& ipServer() { return server; }
    RequestWorkers& workers() { return bodies; }

signals:
    // The number of open client connections changed (the label beside "Clients").
    void connectionCountChanged(int count);

private:
    void buildKeywordTable();
    void answer(const net::CommandRequest& request, const TreeList& reply);

    RequestWorkers bodies;
    net::CommandDispatcher dispatcher;
    net::IPServer server;
};

} // namespace varnel
