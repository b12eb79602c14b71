#pragma once
// `ImageServer`, the master's stream intake on `ImagePort`: the pupil PCs send their screen
// pictures and program trees here, one length-prefixed block per connection. Only PCs that the
// sender check accepts (signed-in clients) are read at all. Every complete block is handed on with
// its sender's address, on the main thread.
//
// What a sender can hold is bounded: a block above the cap or with a negative count ends its
// connection; the partial blocks of all connections together stay within a memory budget (the
// connection that would pass it is ended); a block must keep a minimum rate over a sliding window
// and is given up when nothing comes for that window, so neither a trickle of bytes nor a stalled
// picture keeps a connection and what it holds; and one address may have only a few connections
// open at once.
#include "master/core/net/MinimumRate.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace varnel::master::net {

class ImageServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // Large enough for a full-quality picture of a 4K screen or a program tree with its icons.
        std::size_t blockCap = 32 * 1024 * 1024;
        // All partial blocks together.
        std::size_t memoryBudget = 128 * 1024 * 1024;
        int connectionsPerAddress = 8;
        // How slowly a block may arrive.
        MinimumRate minimumRate;
    };

    using SenderCheck = std::function<bool(const QString& address)>;
    using BlockHandler = std::function<void(const QString& address, const QByteArray& block)>;

    ImageServer(SenderCheck accepts, BlockHandler handler, QObject* parent = nullptr);
    ImageServer(SenderCheck accepts, BlockHandler handler, Limits limits, QObject* parent = nullptr);
    ~ImageServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const;
    void close();

    // Bytes of partial blocks held now, over all connections.
    std::size_t bufferedBytes() const { return buffered; }
    int openConnections() const;

signals:
    // A connection was refused or ended without a whole block (for the log).
    void dropped(const QString& address, const QString& reason);

private:
    struct Intake;

    void acceptPending();
    bool admit(const QString& address);
    void serve(QTcpSocket* socket, const QString& address);
    void take(Intake& intake);
    void end(Intake& intake, const QString& reason);

    SenderCheck accepts;
    BlockHandler handler;
    Limits limits;
    QTcpServer* server;
    QHash<QString, int> openPerAddress;
    std::size_t buffered = 0;
};

} // namespace varnel::master::net
