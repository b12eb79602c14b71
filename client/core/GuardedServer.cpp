#include "client/core/GuardedServer.h"

#include "client/core/MasterAddressFilter.h"

#include <QTcpSocket>

namespace varnel {

GuardedServer::GuardedServer(QString name, const MasterAddressFilter& filter,
                             std::function<void(const QString&)> refused, QObject* parent)
    : QObject(parent)
    , name_(std::move(name))
    , filter_(filter)
    , refused_(std::move(refused))
{
    connect(&server_, &QTcpServer::newConnection, this, &GuardedServer::acceptPending);
}

bool GuardedServer::listen(const QHostAddress& address, quint16 port)
{
    return server_.listen(address, port);
}

void GuardedServer::acceptPending()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (!filter_.allows(socket->peerAddress())) {
            if (refused_)
                refused_(name_ + " - CONNECTION REFUSED - " + MasterAddressFilter::normalised(socket->peerAddress()).toString());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        emit accepted(socket);
    }
}

} // namespace varnel
