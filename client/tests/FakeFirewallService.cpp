#include "client/tests/FakeFirewallService.h"

#include "common/ByteOrder.h"

#include <QTcpSocket>

namespace varnel::client::test {

FakeFirewallService::FakeFirewallService(int basePort)
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            const std::size_t index = connections_.size();
            connections_.emplace_back();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] {
                if (index < connections_.size())
                    connections_[index] += socket->readAll().toStdString();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server_.listen(QHostAddress::LocalHost, quint16(basePort + 10));
}

std::vector<std::vector<qint32>> FakeFirewallService::commands() const
{
    std::vector<std::vector<qint32>> result;
    for (const std::string& bytes : connections_) {
        result.emplace_back();
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
            result.back().push_back(bigEndian32(std::string_view(bytes).substr(at)));
    }
    return result;
}

} // namespace varnel::client::test
