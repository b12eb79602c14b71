#include "master/core/net/CommandConnection.h"

#include "common/BlockParser.h"
#include "common/FormatError.h"

#include <QTcpSocket>

namespace varnel::net {

QString addressText(const QHostAddress& address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

CommandConnection::CommandConnection(QTcpSocket* tcpSocket, quint64 serial, QObject* parent)
    : QObject(parent), socket(tcpSocket), peer(addressText(tcpSocket->peerAddress())), number(serial)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &CommandConnection::readLines);
    connect(socket, &QTcpSocket::disconnected, this, [this] { finish(QStringLiteral("peer closed")); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this] { finish(socket->errorString()); });
}

CommandConnection::~CommandConnection() = default;

bool CommandConnection::isOpen() const
{
    return !ended && socket->state() == QAbstractSocket::ConnectedState;
}

qintptr CommandConnection::socketDescriptor() const
{
    return socket->socketDescriptor();
}

bool CommandConnection::sendBlock(std::string_view payload)
{
    if (!isOpen())
        return false;
    const std::string wire = encodeBlock(payload);
    return socket->write(wire.data(), static_cast<qint64>(wire.size())) == static_cast<qint64>(wire.size());
}

void CommandConnection::abort()
{
    finish(QStringLiteral("closed by the master"));
    socket->abort();
}

void CommandConnection::readLines()
{
    while (!ended && socket->bytesAvailable() > 0) {
        const QByteArray bytes = socket->readAll();
        lines.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        try {
            while (!ended) {
                std::optional<std::string> line = lines.takeLine();
                if (!line)
                    break;
                emit lineReceived(this, *line);
            }
        } catch (const FormatError& error) {
            // A line longer than the limit ends the connection like any other failed read.
            finish(QString::fromLatin1(error.what()));
            socket->abort();
        }
    }
}

void CommandConnection::finish(const QString& reason)
{
    if (ended)
        return;
    ended = true;
    emit closed(this, reason);
}

} // namespace varnel::net
