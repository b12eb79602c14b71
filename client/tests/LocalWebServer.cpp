#include "client/tests/LocalWebServer.h"

#include <QTcpSocket>

namespace varnel::client::test {

LocalWebServer::LocalWebServer(QMap<QString, QString> pages)
    : pages_(std::move(pages))
{
    server_.listen(QHostAddress(QStringLiteral("127.0.0.1")));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = server_.nextPendingConnection()) {
            connect(client, &QTcpSocket::readyRead, this, &LocalWebServer::answer);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

QString LocalWebServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LocalWebServer::answer()
{
    auto* client = qobject_cast<QTcpSocket*>(sender());
    // One request per connection; its first line is all that matters.
    if (!client->canReadLine() || client->property("answered").toBool())
        return;
    client->setProperty("answered", true);
    const QList<QByteArray> request = client->readLine().trimmed().split(' ');
    const QString path = request.size() > 1 ? QString::fromUtf8(request[1]) : QString();
    if (path != QStringLiteral("/favicon.ico"))
        requests_ << path;
    const auto page = pages_.constFind(path);
    const QByteArray body = page == pages_.constEnd() ? QByteArray("not here") : page->toUtf8();
    const QByteArray status = page == pages_.constEnd() ? "404 Not Found" : "200 OK";
    client->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    client->disconnectFromHost();
}

} // namespace varnel::client::test
