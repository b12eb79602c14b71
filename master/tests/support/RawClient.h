#pragma once
// Test peer: a pupil PC's side of the command port, speaking raw bytes from its own loopback
// address (127.0.0.x), reading the master's reply blocks as they come.
#include "common/BlockParser.h"
#include "common/TreeList.h"
#include "common/TreeListStream.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <sys/ioctl.h>

#include <optional>
#include <string>

namespace varnel::master::test {

class RawClient {
public:
    // Connects from `localAddress` to the server; check connected() afterwards.
    RawClient(const QString& localAddress, quint16 serverPort, const QString& serverAddress = QStringLiteral("127.0.0.1"))
    {
        socket.bind(QHostAddress(localAddress), 0);
        socket.connectToHost(serverAddress, serverPort);
        QSignalSpy spy(&socket, &QTcpSocket::connected);
        if (socket.state() != QAbstractSocket::ConnectedState)
            spy.wait(30000);
    }

    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    void send(const std::string& bytes)
    {
        socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket.flush();
    }
    void sendLine(const std::string& line) { send(line + "\r\n"); }

    // The next reply block, or nothing when none arrives within `timeoutMs`.
    std::optional<std::string> readBlock(int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (std::optional<std::string> block = takeBuffered())
                return block;
            const int left = timeoutMs - static_cast<int>(clock.elapsed());
            if (left <= 0 || socket.state() != QAbstractSocket::ConnectedState)
                return takeBuffered();
            QSignalSpy spy(&socket, &QTcpSocket::readyRead);
            spy.wait(left);
        }
    }

    // The next reply as a tree; an empty tree when none arrives.
    TreeList readReply(int timeoutMs = 30000)
    {
        const std::optional<std::string> block = readBlock(timeoutMs);
        return block ? TreeListStream::parse(*block) : TreeList{};
    }

    // Value 0 of every top-level row of the next reply.
    QStringList readReplyRows(int timeoutMs = 30000)
    {
        QStringList rows;
        for (const TreeNode& row : readReply(timeoutMs).rows)
            rows.append(QString::fromStdString(row.value(0)));
        return rows;
    }

    // True when nothing arrives within `ms`.
    bool staysSilent(int ms = 300)
    {
        if (socket.bytesAvailable() > 0)
            return false;
        QSignalSpy spy(&socket, &QTcpSocket::readyRead);
        return !spy.wait(ms) && socket.bytesAvailable() == 0;
    }

    // True once the server has closed the connection.
    bool waitClosed(int timeoutMs = 30000)
    {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        QSignalSpy spy(&socket, &QTcpSocket::disconnected);
        return spy.wait(timeoutMs) || socket.state() == QAbstractSocket::UnconnectedState;
    }

    // Bytes the server has sent so far, read or not: those still in the kernel count too, so
    // this is exact at once, without a turn of the event loop.
    qint64 bytesArrived()
    {
        int inKernel = 0;
        ::ioctl(int(socket.socketDescriptor()), FIONREAD, &inKernel);
        return taken + socket.bytesAvailable() + inKernel;
    }

    void close() { socket.disconnectFromHost(); }
    void abort() { socket.abort(); }
    QTcpSocket& raw() { return socket; }

private:
    std::optional<std::string> takeBuffered()
    {
        const QByteArray bytes = socket.readAll();
        taken += bytes.size();
        parser.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return parser.takeBlock();
    }

    QTcpSocket socket;
    BlockParser parser;
    qint64 taken = 0; // bytes read from the socket
};

} // namespace varnel::master::test
