#pragma once
// The connection a command line arrived on, as its handler sees it: the handler may answer with
// one block (`GET_RUNNING_APPS`, `GET_WORKRESULT`). When the master has closed the connection in
// the meantime, the answer is dropped.
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

#include <string_view>

namespace varnel::client {

class CommandConnection {
public:
    CommandConnection() = default;
    explicit CommandConnection(QTcpSocket* socket)
        : socket_(socket)
    {
    }

    bool isOpen() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
    // Writes `payload` as one length-prefixed block; false when the connection is gone.
    bool sendBlock(std::string_view payload) const;
    // Ends the connection without an answer, so the master learns at once that none comes.
    void close() const
    {
        if (socket_)
            socket_->disconnectFromHost();
    }
    QHostAddress peerAddress() const { return socket_ ? socket_->peerAddress() : QHostAddress(); }

private:
    QPointer<QTcpSocket> socket_;
};

} // namespace varnel::client
