#pragma once
// Test peer: a pupil PC's listener on its own loopback address (127.0.0.x). It records the bytes
// of every connection it accepts and, when told, answers each with fixed bytes.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace varnel::master::test {

class FakePupil : public QObject {
public:
    struct Connection {
        QByteArray received;
        bool closedByMaster = false;
    };

    FakePupil(const QString& address, quint16 port)
    {
        listening = server.listen(QHostAddress(address), port);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    bool isListening() const { return listening; }
    // Bytes written to each connection right after the first bytes of a request have arrived.
    void answerWith(const QByteArray& bytes) { answer = bytes; }
    // Closes each connection as soon as bytes arrive, without answering.
    void closeOnRequest(bool on = true) { closeEarly = on; }

    const std::vector<std::shared_ptr<Connection>>& connections() const { return accepted; }
    int openConnections() const { return openCount; }
    // Connections the master has closed: it closes one once its request is over.
    int closedConnections() const { return int(accepted.size()) - openCount; }

private:
    void accept()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto record = std::make_shared<Connection>();
            accepted.push_back(record);
            ++openCount;
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, record] {
                const bool first = record->received.isEmpty();
                record->received += socket->readAll();
                if (first && closeEarly)
                    socket->disconnectFromHost();
                else if (first && !answer.isEmpty())
                    socket->write(answer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, record] {
                record->received += socket->readAll();
                record->closedByMaster = true;
                --openCount;
                socket->deleteLater();
            });
        }
    }

    QTcpServer server;
    bool listening = false;
    QByteArray answer;
    bool closeEarly = false;
    int openCount = 0;
    std::vector<std::shared_ptr<Connection>> accepted;
};

} // namespace varnel::master::test
