#include "client/tests/FakeMaster.h"

#include "common/FormatError.h"
#include "common/TreeListStream.h"

#include <QTest>

namespace varnel::client::test {

bool FakeMaster::listen(quint16 port)
{
    return listen(port, QHostAddress(loopbackAddress()));
}

bool FakeMaster::listen(quint16 port, const QHostAddress& address)
{
    connect(&server_, &QTcpServer::newConnection, this, &FakeMaster::accept, Qt::UniqueConnection);
    // The test ports lie inside the system's range of outgoing ports, so a connection of some
    // other program may hold one for a moment: try again for a while before giving up.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (server_.listen(address, port))
            return true;
        QTest::qWait(50);
    }
    qWarning("FakeMaster: cannot listen on %s:%u: %s", qPrintable(address.toString()), port,
             qPrintable(server_.errorString()));
    return false;
}

void FakeMaster::stop()
{
    server_.close();
    for (const QPointer<QTcpSocket>& socket : sockets)
        if (socket)
            socket->abort();
}

int FakeMaster::openConnections() const
{
    int open = 0;
    for (const QPointer<QTcpSocket>& socket : sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

void FakeMaster::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connectionCount;
        sockets.append(socket);
        auto parser = std::make_shared<LineParser>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, parser] {
            const QByteArray bytes = socket->readAll();
            parser->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            while (std::optional<std::string> line = parser->takeLine()) {
                lines.append(*line);
                emit lineReceived(*line);
                for (const auto& [keyword, reply] : replies_) {
                    if (line->rfind(keyword, 0) == 0) {
                        const std::string wire = encodeBlock(reply);
                        socket->write(wire.data(), static_cast<qint64>(wire.size()));
                        break;
                    }
                }
            }
        });
    }
}

std::string replyTree(std::initializer_list<std::string> texts)
{
    TreeList tree;
    for (const std::string& text : texts)
        tree.addRow(text);
    return TreeListStream::write(tree);
}

} // namespace varnel::client::test
