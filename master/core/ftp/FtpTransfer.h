#pragma once
// Moves the bytes of one transfer over an open data connection: from a file or a listing to
// the client (closing the connection at the end), or from the client into a file until the
// client closes. Reads and writes in chunks as the socket drains, so the main thread never waits.
#include <QObject>
#include <QTimer>

#include <memory>

class QIODevice;
class QTcpSocket;

namespace varnel::master {

class FtpTransfer : public QObject {
    Q_OBJECT
public:
    enum class Direction { Send, Receive };

    // `device` is the source (Send) or the sink (Receive); a QSaveFile sink is committed only
    // when the whole upload arrived, so a broken upload keeps the old file.
    FtpTransfer(Direction direction, QTcpSocket* socket, std::unique_ptr<QIODevice> device, int idleTimeoutMs,
                QObject* parent);
    ~FtpTransfer() override;

    void start();
    void abort();

signals:
    void finished(bool ok, const QString& error);

private:
    void sendMore();
    void receiveAvailable();
    void peerClosed();
    void finish(bool ok, const QString& error);

    Direction m_direction;
    QTcpSocket* m_socket;
    std::unique_ptr<QIODevice> m_device;
    QTimer m_idle;
    bool m_sourceDone = false;
    bool m_done = false;
};

} // namespace varnel::master
