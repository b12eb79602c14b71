#pragma once
// The master's command server `IPServer` with its request workers: the keyword table in its fixed
// order, the replies, and the sign-out of dropped connections. Start-up activates it on
// MasterCommandPort after the stream intake and before the FTP server; every PC is signed out then.
//
// The LOGIN lines handed on in one turn of the server are one batch (RequestWorkers::ClientLogins),
// done when the turn ends or another kind of line comes (or a connection drops): their rows are
// written and committed by one statement, and their replies leave after it, each in its place
// among its connection's replies. On PostgreSQL the batch goes to a connection of its own thread
// and the server goes on reading while the database works; the LOGIN lines that come meanwhile
// are the next batch, handed on when this one is answered or when they make a full batch. Every
// other line, a drop and the end first wait for the batches before them.
#include "master/core/MasterServer.h"
#include "master/core/db/DatabaseThread.h"
#include "master/core/net/IPServer.h"
#include "master/core/net/LoggedKeys.h"
#include "master/core/server/RequestWorkers.h"

#include <QObject>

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
    void buildKeywordTable();
    void signIn(const net::CommandRequest& request);
    // Hands the waiting sign-ins to the sign-in thread unless a batch is there already and they
    // are not yet a full batch; without the thread, does them at once.
    void startBatch();
    // Does every waiting sign-in and sends its reply; returns once all are answered.
    void finishBatch();
    void sendSignInReplies(const std::vector<net::CommandRequest>& requests,
        const std::vector<net::CommandConnection::ReplyPlace>& places, const std::vector<TreeList>& replies);
    void answer(const net::CommandRequest& request, const TreeList& reply);
    // For a request answered later: keeps the reply's place among the connection's replies and
    // hands `start` the function that sends it.
    void answerLater(const net::CommandRequest& request,
        const std::function<void(std::function<void(const TreeList&)> send)>& start);
    // Told once a minute per address at most, so a PC that asks and hangs up at once cannot fill the log.
    void noteReplyDropped(const QString& peer);

    TMainObject& main;
    RequestWorkers bodies;
    std::unique_ptr<db::DatabaseThread> signInThread; // PostgreSQL only
    int batchesRunning = 0;                           // batches on the sign-in thread
    std::vector<net::CommandRequest> batch;
    std::vector<net::CommandConnection::ReplyPlace> batchPlaces; // each request's reply place
    net::LoggedKeys droppedReplyLines{std::chrono::minutes(1)};
    net::CommandDispatcher dispatcher;
    net::IPServer server;
};

} // namespace varnel::master
