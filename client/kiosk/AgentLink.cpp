#include "client/kiosk/AgentLink.h"

#include <sys/socket.h>
#include <unistd.h>

namespace varnel::client {

namespace {

constexpr int ConnectTimeoutMs = 5000;

} // namespace

AgentLink::AgentLink(QObject* parent)
    : QObject(parent)
{
    connect(&socket_, &QLocalSocket::readyRead, this, &AgentLink::readCommands);
    connect(&socket_, &QLocalSocket::disconnected, this, &AgentLink::agentGone);
}

bool AgentLink::connectTo(const QString& socketPath, QString& error)
{
    socket_.connectToServer(socketPath);
    if (!socket_.waitForConnected(ConnectTimeoutMs)) {
        error = socket_.errorString();
        return false;
    }
    ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket_.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0
        || (peer.uid != 0 && peer.uid != ::getuid())) {
        error = QStringLiteral("the socket %1 is not the agent's").arg(socketPath);
        socket_.abort();
        return false;
    }
    return true;
}

void AgentLink::readCommands()
{
    while (socket_.canReadLine()) {
        const QByteArray line = socket_.readLine(qint64(KioskCommand::MaxLineLength) + 1);
        if (!line.endsWith('\n')) {
            socket_.abort();
            emit agentGone();
            return;
        }
        if (const auto command = KioskCommand::parse(std::string_view(line.constData(), std::size_t(line.size() - 1))))
            emit commandReceived(*command);
    }
    if (socket_.bytesAvailable() >= qint64(KioskCommand::MaxLineLength)) {
        socket_.abort();
        emit agentGone();
    }
}

} // namespace varnel::client
