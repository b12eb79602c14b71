#pragma once
// One FTP data connection: passive (the client connects to a port we listen on, only from the
// control connection's address) or active (we connect to the client from the data port).
#include <QHostAddress>
#include <QObject>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace varnel::master {

class FtpDataChannel : public QObject {
    Q_OBJECT
public:
    FtpDataChannel(int timeoutMs, QObject* parent);

    // Passive: listens on `local`; returns the port, 0 when no port could be opened.
    quint16 listen(const QHostAddress& local, const QHostAddress& peer);
    // Active: the connection is made from local:sourcePort to target:port when opened.
    void setActiveTarget(const QHostAddress& local, quint16 sourcePort, const QHostAddress& target, quint16 port);

    // True when a passive client has already connected.
    bool isConnected() const { return m_socket != nullptr; }
    // Emits opened() once the connection stands, or failed().
    void open();
    // The connection, owned by this channel; valid after opened().
    QTcpSocket* socket() const { return m_socket; }

signals:
    void opened();
    void failed(const QString& reason);

private:
    void acceptPassive();
    void connectActive();
    void openedNow();

    QTcpServer* m_server = nullptr;
    QTcpSocket* m_socket = nullptr;
    QHostAddress m_peer;
    QHostAddress m_local;
    quint16 m_sourcePort = 0;
    quint16 m_targetPort = 0;
    bool m_wanted = false;
    QTimer m_timeout;
};

// Compares addresses the way a dual-stack listener reports them (::ffff:a.b.c.d equals a.b.c.d).
bool sameHost(const QHostAddress& a, const QHostAddress& b);

} // namespace varnel::master
