#pragma once
// `IPServer` on `ClientCommandPort`: reads command lines from the master's connections and hands
// each to the dispatcher. A line longer than the line limit ends its connection.
#include "client/core/GuardedServer.h"

namespace varnel::client {

class CommandDispatcher;

class LineServer : public GuardedServer {
    Q_OBJECT
public:
    LineServer(const CommandDispatcher& dispatcher, const MasterAddressFilter& filter,
               std::function<void(const QString&)> log, QObject* parent = nullptr);

private:
    void serve(QTcpSocket* socket);

    const CommandDispatcher& dispatcher_;
};

} // namespace varnel::client
