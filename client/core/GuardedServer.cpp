#include "client/core/GuardedServer.h"

#include "client/core/MasterAddressFilter.h"
#include "common/FormatError.h"

#include <QTcpSocket>

namespace varnel::client {

GuardedServer::GuardedServer(QString name, const MasterAddressFilter& filter,
                             std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent)
    , name_(std::move(name))
    , filter_(filter)
    , log_(std::move(log))
{
    connect(&server_, &QTcpServer::newConnection, this, &GuardedServer::acceptPending);
}

bool GuardedServer::listen(const QHostAddress& address, quint16 port)
{
    return server_.listen(address, port);
}

void GuardedServer::readFramed(QTcpSocket* socket, std::function<void(std::string_view bytes)> consume)
{
    const auto read = [this, socket, consume = std::move(consume)] {
        const QByteArray bytes = socket->readAll();
        try {
            consume(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        } catch (const FormatError& error) {
            if (log_)
                log_(name_ + " - " + QString::fromStdString(error.what()));
            socket->abort();
        }
    };
    connect(socket, &QTcpSocket::readyRead, this, read);
    // Bytes may have arrived before the connection was handed on.
    if (socket->bytesAvailable() > 0)
        read();
}

void GuardedServer::acceptPending()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (!filter_.allows(socket->peerAddress())) {
            if (log_)
                log_(name_ + " - CONNECTION REFUSED - " + MasterAddressFilter::normalised(socket->peerAddress()).toString());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        emit accepted(socket);
    }
}

} // namespace varnel::client
