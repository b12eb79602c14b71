#pragma once
// The master's command server `IPServer` with its request workers: the keyword table in its fixed
// order, the replies, and the sign-out of dropped connections. Start-up activates it on
// MasterCommandPort after the stream intake and before the FTP server; every PC is signed out then.
//
// The LOGIN lines handed on in one turn of the server are one batch: their writes go into one
// transaction, committed when the turn ends or another kind of line comes (or a connection drops);
// their replies leave only after that commit. A failing write spoils none of the others: on SQLite
// each write is a savepoint of its own, on PostgreSQL the others are made again (writeSignIn).
#include "master/core/MasterServer.h"
#include "master/core/net/IPServer.h"
#include "master/core/server/RequestWorkers.h"

#include "master/core/db/Database.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace varnel::master {

class MasterCommandServer : public QObject, public MasterServer {
    Q_OBJECT
public:
    explicit MasterCommandServer(TMainObject& main, QObject* parent = nullptr);
    ~MasterCommandServer() override;

    QString name() const override { return QStringLiteral("IPServer"); }
    // Listens on all interfaces at the command port; throws std::runtime_error when it cannot.
    void activate(const MasterPorts& ports) override;
    void deactivate() override;
    int connectionCount() const override { return server.connectionCount(); }

    // Signs every PC out, then listens at `port` on `address`; throws std::runtime_error when the
    // port cannot be bound.
    void listen(quint16 port, const QHostAddress& address = QHostAddress::Any);

    net::IPServer& ipServer() { return server; }
    RequestWorkers& workers() { return bodies; }

signals:
    // The number of open client connections changed (the label beside "Clients").
    void connectionCountChanged(int count);

private:
    struct HeldReply {
        QPointer<net::CommandConnection> connection;
        net::CommandConnection::ReplyPlace place = 0;
        std::string block;
        QString peer;
    };

    void buildKeywordTable();
    void signIn(const net::CommandRequest& request);
    bool writeSignIn(const db::ConnectedRow& row);
    // Commits the batch of sign-ins and sends their replies.
    void finishBatch();
    void answer(const net::CommandRequest& request, const TreeList& reply);
    // For a request answered later: keeps the reply's place among the connection's replies and
    // hands `start` the function that sends it.
    void answerLater(const net::CommandRequest& request,
        const std::function<void(std::function<void(const TreeList&)> send)>& start);

    TMainObject& main;
    RequestWorkers bodies;
    std::unique_ptr<db::Transaction> batch;
    std::vector<HeldReply> batchReplies;
    std::vector<db::ConnectedRow> batchRows; // the sign-ins written in the batch (PostgreSQL)
    net::CommandDispatcher dispatcher;
    net::IPServer server;
};

} // namespace varnel::master
