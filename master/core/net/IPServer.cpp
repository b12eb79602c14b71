#include "master/core/net/IPServer.h"

#include "master/core/net/KeepAlive.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>

#include <exception>

namespace varnel::net {

namespace {

Q_LOGGING_CATEGORY(serverLog, "varnel.master.server")

// Room for a whole class room of PCs connecting at once after a restart of the master.
constexpr int ListenBacklog = 1024;

} // namespace

IPServer::IPServer(const CommandDispatcher& commandDispatcher, QObject* parent)
    : QObject(parent), dispatcher(commandDispatcher), server(new QTcpServer(this))
{
    server->setListenBacklogSize(ListenBacklog);
    connect(server, &QTcpServer::newConnection, this, &IPServer::acceptPending);
}

IPServer::~IPServer()
{
    close();
}

bool IPServer::listen(const QHostAddress& address, quint16 port)
{
    return server->listen(address, port);
}

QString IPServer::errorString() const
{
    return server->errorString();
}

bool IPServer::isListening() const
{
    return server->isListening();
}

quint16 IPServer::serverPort() const
{
    return server->serverPort();
}

void IPServer::close()
{
    server->close();
    const QList<CommandConnection*> connections = std::exchange(open, {});
    for (CommandConnection* connection : connections) {
        connection->disconnect(this);
        connection->abort();
        connection->deleteLater();
    }
    if (!connections.isEmpty())
        emit connectionCountChanged(0);
}

QList<CommandConnection*> IPServer::connectionsFrom(const QString& address) const
{
    QList<CommandConnection*> result;
    for (CommandConnection* connection : open)
        if (connection->peerAddress() == address)
            result.append(connection);
    return result;
}

void IPServer::acceptPending()
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        if (!enableKeepAlive(socket->socketDescriptor()))
            qCWarning(serverLog) << "keepalive refused for" << socket->peerAddress().toString();
        auto* connection = new CommandConnection(socket, nextSerial++, this);
        connect(connection, &CommandConnection::lineReceived, this, &IPServer::handleLine);
        connect(connection, &CommandConnection::closed, this, &IPServer::handleClosed);
        open.append(connection);
        emit connectionCountChanged(connectionCount());
    }
}

void IPServer::handleLine(CommandConnection* connection, const std::string& line)
{
    try {
        dispatcher.dispatch(CommandRequest::fromLine(connection, connection->peerAddress(), line));
    } catch (const std::exception& error) {
        // A handler's failure ends that request only; the connection goes on reading.
        qCWarning(serverLog) << "request from" << connection->peerAddress() << "failed:" << error.what();
    }
}

void IPServer::handleClosed(CommandConnection* connection, const QString& reason)
{
    if (!open.removeOne(connection))
        return;
    qCDebug(serverLog) << "connection from" << connection->peerAddress() << "ended:" << reason;
    emit connectionCountChanged(connectionCount());
    if (dropHandler) {
        try {
            dropHandler(*connection);
        } catch (const std::exception& error) {
            qCWarning(serverLog) << "sign-out of" << connection->peerAddress() << "failed:" << error.what();
        }
    }
    connection->deleteLater();
}

} // namespace varnel::net
