#include "FakePupilPc.h"

#include "common/LineParser.h"

#include <QTcpSocket>

#include <memory>
#include <poll.h>

namespace varnel::master::test {

FakePupilPc::FakePupilPc(const QString& address, quint16 port)
{
    server.listen(QHostAddress(address), port);
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++open;
            auto parser = std::make_shared<LineParser>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, parser] {
                const QByteArray bytes = socket->readAll();
                parser->feed(std::string_view(bytes.constData(), std::size_t(bytes.size())));
                while (auto line = parser->takeLine())
                    lines.push_back(*line);
            });
            connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                --open;
                socket->deleteLater();
            });
        }
    });
}

bool FakePupilPc::allRead() const
{
    pollfd listener{int(server.socketDescriptor()), POLLIN, 0};
    return open == 0 && !server.hasPendingConnections() && ::poll(&listener, 1, 0) == 0;
}

} // namespace varnel::master::test
