#include "client/core/BlockSender.h"

#include "common/BlockParser.h"

#include <QTcpSocket>
#include <QTimer>

namespace varnel::client {

void sendBlockTo(QObject* owner, const QString& host, quint16 port, int connectTimeoutMs, const QByteArray& payload,
                 BlockSent done)
{
    auto* socket = new QTcpSocket(owner);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    const auto fail = [socket, done](const QString& reason) {
        socket->abort();
        socket->deleteLater();
        done(reason);
    };
    QObject::connect(timer, &QTimer::timeout, socket, [fail] { fail(QStringLiteral("connect timed out")); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket, timer, fail](QAbstractSocket::SocketError) {
        if (timer->isActive()) // still connecting; later errors come after the block was written
            fail(socket->errorString());
    });
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, timer, payload, done] {
        timer->stop();
        const std::string block = encodeBlock(std::string_view(payload.constData(), std::size_t(payload.size())));
        socket->write(block.data(), qint64(block.size()));
        socket->disconnectFromHost(); // closes once everything is written
        done(QString());
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    timer->start(connectTimeoutMs);
    socket->connectToHost(host, port);
}

} // namespace varnel::client
