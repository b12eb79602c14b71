#include "FakePupilPc.h"

#include "common/LineParser.h"

#include <QTcpSocket>

#include <memory>

namespace varnel::master::test {

FakePupilPc::FakePupilPc(const QString& address, quint16 port)
{
    server.listen(QHostAddress(address), port);
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto parser = std::make_shared<LineParser>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, parser] {
                const QByteArray bytes = socket->readAll();
                parser->feed(std::string_view(bytes.constData(), std::size_t(bytes.size())));
                while (auto line = parser->takeLine())
                    lines.push_back(*line);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

} // namespace varnel::master::test
