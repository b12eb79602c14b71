#include "client/core/MasterConnection.h"

#include "common/FormatError.h"

#include <utility>

namespace varnel::client {

MasterConnection::MasterConnection(std::size_t replyCap, QObject* parent)
    : QObject(parent)
    , replyCap_(replyCap)
    , parser_(replyCap)
{
    connectTimer_.setSingleShot(true);
    replyTimer_.setSingleShot(true);
    connect(&socket_, &QTcpSocket::connected, this, &MasterConnection::onConnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &MasterConnection::onError);
    connect(&socket_, &QTcpSocket::disconnected, this, &MasterConnection::onDisconnected);
    connect(&socket_, &QTcpSocket::readyRead, this, &MasterConnection::onReadyRead);
    connect(&connectTimer_, &QTimer::timeout, this, &MasterConnection::onConnectTimeout);
    connect(&replyTimer_, &QTimer::timeout, this, &MasterConnection::onReplyTimeout);
}

MasterConnection::~MasterConnection()
{
    // The socket closes when it is destroyed; its signals must not reach the half-destroyed object.
    socket_.disconnect(this);
}

void MasterConnection::connectToMaster(const QString& host, quint16 port, int timeoutMs, ConnectDone done)
{
    disconnectFromMaster();
    if (ConnectDone previous = std::exchange(pendingConnect_, {}))
        previous(false, QStringLiteral("Verbindungsaufbau abgebrochen"));
    pendingConnect_ = std::move(done);
    parser_ = BlockParser(replyCap_);
    connectTimer_.start(timeoutMs);
    socket_.connectToHost(host, port);
}

void MasterConnection::onConnected()
{
    connectTimer_.stop();
    established_ = true;
    if (ConnectDone done = std::exchange(pendingConnect_, {}))
        done(true, {});
}

void MasterConnection::onError()
{
    if (!pendingConnect_)
        return; // errors of an open connection end in onDisconnected
    connectTimer_.stop();
    const QString error = socket_.errorString();
    socket_.abort();
    if (ConnectDone done = std::exchange(pendingConnect_, {}))
        done(false, error);
}

void MasterConnection::onConnectTimeout()
{
    socket_.abort();
    if (ConnectDone done = std::exchange(pendingConnect_, {}))
        done(false, QStringLiteral("Zeitüberschreitung beim Verbindungsaufbau"));
}

void MasterConnection::onDisconnected()
{
    if (!established_)
        return;
    established_ = false;
    failReply(QStringLiteral("Verbindung geschlossen"));
    emit dropped();
}

void MasterConnection::disconnectFromMaster()
{
    connectTimer_.stop();
    if (ConnectDone done = std::exchange(pendingConnect_, {}))
        done(false, QStringLiteral("Verbindung geschlossen"));
    // Hand what is written (a `LOGOUT`) to the system before closing; abort() drops Qt's buffer.
    if (established_)
        socket_.flush();
    socket_.abort();
    // abort() normally reports the disconnection itself; make sure it is reported once.
    onDisconnected();
}

bool MasterConnection::sendLine(const std::string& wireLine, QString* error)
{
    if (!established_) {
        if (error)
            *error = QStringLiteral("Keine Verbindung zum Server");
        return false;
    }
    const qint64 written = socket_.write(wireLine.data(), static_cast<qint64>(wireLine.size()));
    if (written != static_cast<qint64>(wireLine.size())) {
        if (error)
            *error = socket_.errorString();
        return false;
    }
    return true;
}

void MasterConnection::request(const std::string& wireLine, int timeoutMs, ReplyDone done)
{
    if (pendingReply_) {
        done(std::nullopt, QStringLiteral("Eine andere Anfrage wartet noch auf ihre Antwort"));
        return;
    }
    QString error;
    if (!sendLine(wireLine, &error)) {
        done(std::nullopt, error);
        return;
    }
    pendingReply_ = std::move(done);
    replyTimer_.start(timeoutMs);
}

void MasterConnection::onReadyRead()
{
    const QByteArray bytes = socket_.readAll();
    parser_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    try {
        while (std::optional<std::string> block = parser_.takeBlock()) {
            replyTimer_.stop();
            // A block nobody waits for is dropped: the master answers only requests.
            if (ReplyDone done = std::exchange(pendingReply_, {}))
                done(std::move(block), {});
        }
    } catch (const FormatError& error) {
        failReply(QString::fromStdString(error.what()));
        disconnectFromMaster();
    }
}

void MasterConnection::onReplyTimeout()
{
    failReply(QStringLiteral("Keine Antwort vom Server (Zeitüberschreitung)"));
    disconnectFromMaster();
}

void MasterConnection::failReply(const QString& error)
{
    replyTimer_.stop();
    if (ReplyDone done = std::exchange(pendingReply_, {}))
        done(std::nullopt, error);
}

} // namespace varnel::client
