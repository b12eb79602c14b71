#include "client/core/FirewallCommandSender.h"

#include "client/core/PcWarningsReporter.h"
#include "client/core/TMainObject.h"
#include "common/ByteOrder.h"
#include "common/IniFile.h"
#include "common/Ports.h"
#include "platform/SocketPeer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <optional>
#include <unistd.h>

namespace varnel::client {

FirewallCommandSender::FirewallCommandSender(TMainObject& settings, int connectTimeoutMs, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , connectTimeoutMs_(connectTimeoutMs)
{
    connectTimeout_.setSingleShot(true);
    connect(&connectTimeout_, &QTimer::timeout, this, [this] { finish(QStringLiteral("Connect timed out.")); });
}

FirewallCommandSender::~FirewallCommandSender()
{
    if (socket_)
        socket_->abort();
}

void FirewallCommandSender::SendFirewallCommand(qint32 value)
{
    queue_.push_back(value);
    if (!socket_)
        startNext();
}

void FirewallCommandSender::reportTo(PcWarningsReporter& warnings)
{
    connect(this, &FirewallCommandSender::commandFinished, &warnings,
        [&warnings](bool delivered) { warnings.set(PcWarning::FirewallUnreachable, !delivered); });
}

void FirewallCommandSender::startNext()
{
    if (queue_.empty()) {
        emit idle();
        return;
    }
    current_ = queue_.front();
    queue_.pop_front();
    written_ = false;
    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    connect(socket, &QTcpSocket::connected, this, &FirewallCommandSender::connected);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == socket_)
            finish(written_ ? QString() : socket->errorString());
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        // Once the command is written, the service closing its side is the normal end.
        if (socket == socket_ && !written_)
            finish(socket->errorString());
    });
    connectTimeout_.start(connectTimeoutMs_);
    socket->connectToHost(QHostAddress::LocalHost,
                          quint16(portFor(settings_.SrvPort, PortOffset::Firewall)));
}

void FirewallCommandSender::connected()
{
    // The connect time-out runs on until the peer is known to be the service.
    QTcpSocket* socket = socket_;
    std::string error;
    const std::optional<uid_t> owner = localTcpPeerOwner(int(socket->socketDescriptor()), error);
    if (!owner && error == PeerNotSetUp) {
        QTimer::singleShot(PeerRetryMs, socket, [this, socket] {
            if (socket == socket_)
                connected();
        });
        return;
    }
    if (!owner) {
        finish(QStringLiteral("the program on the firewall port is unknown: ") + QString::fromStdString(error));
        return;
    }
    if (*owner != 0 && *owner != ::geteuid()) {
        finish(QStringLiteral("the firewall port is held by a program of user %1, not by the firewall service").arg(*owner));
        return;
    }
    connectTimeout_.stop();
    std::string command;
    appendBigEndian32(command, current_);
    if (socket_->write(command.data(), qint64(command.size())) != qint64(command.size())) {
        finish(socket_->errorString());
        return;
    }
    written_ = true;
    // Sends what is buffered, then closes; `disconnected` ends this command.
    socket_->disconnectFromHost();
}

void FirewallCommandSender::finish(const QString& error)
{
    connectTimeout_.stop();
    if (QTcpSocket* socket = socket_) {
        socket_ = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (!error.isEmpty()) {
        const std::string text = "ON COMMAND ERROR: " + error.toStdString();
        settings_.updateClientIni([&](IniFile& ini) { ini.writeString("FIREWALL", "SEND", text); });
    }
    emit commandFinished(error.isEmpty());
    startNext();
}

} // namespace varnel::client
