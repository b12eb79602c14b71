#pragma once
// `ImageServer`, the master's stream intake on `ImagePort`: the pupil PCs send their screen
// pictures and program trees here, one length-prefixed block per connection. Only PCs that the
// sender check accepts (signed-in clients) are read at all. Every complete block is handed on with
// its sender's address, on the main thread.
//
// What a sender can hold is bounded: a block above the cap or with a negative count ends its
// connection; the partial blocks of all connections together stay within a memory budget (the
// connection that would pass it is ended); when the budget is used up, the address that holds the
// most gives up its largest partial block for a PC that holds less, so one PC never keeps another
// PC's pictures out; a block must keep a minimum rate over a sliding window and is given up when
// nothing comes for that window, so neither a trickle of bytes nor a stalled picture keeps a
// connection and what it holds; and one address may have only a few connections open at once.
// Refused connections and dropped blocks are logged, once a minute per address.
#include "master/core/net/LoggedKeys.h"
#include "master/core/net/MinimumRate.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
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
    // Bytes of partial blocks held now from one address.
    std::size_t bufferedBytesFrom(const QString& address) const;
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
    // Frees room in the budget for `bytes` more of `intake`'s block; false when it cannot have it.
    bool makeRoom(const Intake& intake, std::size_t bytes);
    void hold(Intake& intake, std::size_t bytes);
    void end(Intake& intake, const QString& reason);
    void tell(const QString& address, const QString& reason);

    // The connections of one address and the bytes their partial blocks hold.
    struct Sender {
        QList<Intake*> intakes;
        std::size_t held = 0;
    };

    SenderCheck accepts;
    BlockHandler handler;
    Limits limits;
    QTcpServer* server;
    QHash<QString, Sender> senders;
    std::size_t buffered = 0;
    LoggedKeys droppedLines{std::chrono::minutes(1)}; // addresses whose drops were logged lately
};

} // namespace varnel::master::net
