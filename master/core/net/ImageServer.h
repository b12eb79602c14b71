#pragma once
// `ImageServer`, the master's stream intake on `ImagePort`: the pupil PCs send their screen
// pictures and program trees here, one length-prefixed block per connection. Only PCs that the
// sender check accepts (signed-in clients) are read at all; a block above the cap, a negative
// count or a connection that stalls ends the connection and drops the partial block. Every
// complete block is handed on with its sender's address, on the main thread.
#include <QByteArray>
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
    // Large enough for a full-quality picture of a 4K screen or a program tree with its icons.
    static constexpr std::size_t BlockCap = 32 * 1024 * 1024;
    // A sender that sends nothing for this long is given up.
    static constexpr int StallTimeoutMs = 30000;

    using SenderCheck = std::function<bool(const QString& address)>;
    using BlockHandler = std::function<void(const QString& address, const QByteArray& block)>;

    ImageServer(SenderCheck accepts, BlockHandler handler, QObject* parent = nullptr);
    ~ImageServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const;
    void close();

signals:
    // A connection was refused or ended without a whole block (for the log).
    void dropped(const QString& address, const QString& reason);

private:
    void acceptPending();
    void serve(QTcpSocket* socket, const QString& address);

    SenderCheck accepts;
    BlockHandler handler;
    QTcpServer* server;
};

} // namespace varnel::master::net
