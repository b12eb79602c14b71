#include "master/core/ftp/FtpDataChannel.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace varnel::master {

bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

FtpDataChannel::FtpDataChannel(int timeoutMs, QObject* parent) : QObject(parent)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] { emit failed(QStringLiteral("data connection timed out")); });
}

quint16 FtpDataChannel::listen(const QHostAddress& local, const QHostAddress& peer)
{
    m_peer = peer;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &FtpDataChannel::acceptPassive);
    if (!m_server->listen(local, 0))
        return 0;
    return m_server->serverPort();
}

void FtpDataChannel::setActiveTarget(const QHostAddress& local, quint16 sourcePort, const QHostAddress& target,
                                     quint16 port)
{
    m_local = local;
    m_sourcePort = sourcePort;
    m_peer = target;
    m_targetPort = port;
}

void FtpDataChannel::open()
{
    m_wanted = true;
    m_timeout.start();
    if (m_server) {
        if (m_socket)
            QMetaObject::invokeMethod(this, &FtpDataChannel::openedNow, Qt::QueuedConnection);
        return;
    }
    connectActive();
}

void FtpDataChannel::acceptPassive()
{
    while (QTcpSocket* incoming = m_server->nextPendingConnection()) {
        // Only the client that asked for the port may use it; a stranger is turned away.
        if (m_socket || !sameHost(incoming->peerAddress(), m_peer)) {
            incoming->abort();
            incoming->deleteLater();
            continue;
        }
        m_socket = incoming;
        m_server->close();
        if (m_wanted)
            openedNow();
    }
}

void FtpDataChannel::connectActive()
{
    m_socket = new QTcpSocket(this);
    // The data port is shared by all active transfers; each goes to another client address and port.
    if (!m_socket->bind(m_local, m_sourcePort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        m_socket->bind(m_local, 0);
    connect(m_socket, &QTcpSocket::connected, this, &FtpDataChannel::openedNow);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_timeout.isActive()) {
            m_timeout.stop();
            emit failed(m_socket->errorString());
        }
    });
    m_socket->connectToHost(m_peer, m_targetPort);
}

void FtpDataChannel::openedNow()
{
    if (!m_timeout.isActive())
        return;
    m_timeout.stop();
    emit opened();
}

} // namespace varnel::master
