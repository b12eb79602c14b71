#include "master/core/net/OutgoingTransfer.h"

#include "common/FormatError.h"

#include <QTcpSocket>
#include <QTimer>

namespace varnel::master::net {

namespace {

constexpr qsizetype WriteSlice = 256 * 1024;

} // namespace

OutgoingTransfer::OutgoingTransfer(OutgoingCommand outgoing, Completion done, QObject* parent)
    : QObject(parent), command(std::move(outgoing)), completion(std::move(done)), socket(new QTcpSocket(this)),
      timer(new QTimer(this)), reply(command.replyCap)
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &OutgoingTransfer::timedOut);
    connect(socket, &QTcpSocket::connected, this, &OutgoingTransfer::connected);
    connect(socket, &QTcpSocket::bytesWritten, this, &OutgoingTransfer::written);
    connect(socket, &QTcpSocket::readyRead, this, &OutgoingTransfer::readReply);
    connect(socket, &QTcpSocket::errorOccurred, this, &OutgoingTransfer::failed);
}

void OutgoingTransfer::start()
{
    startTimer(command.connectTimeoutMs);
    socket->connectToHost(command.host, command.port);
}

void OutgoingTransfer::connected()
{
    phase = Phase::Writing;
    startTimer(command.stallTimeoutMs);
    if (command.bytes.isEmpty())
        written();
    else
        writeMore();
}

void OutgoingTransfer::writeMore()
{
    while (handedOver < command.bytes.size() && socket->bytesToWrite() < WriteSlice) {
        const qsizetype slice = std::min(WriteSlice, command.bytes.size() - handedOver);
        if (socket->write(command.bytes.constData() + handedOver, slice) != slice)
            return; // the socket reports its error through errorOccurred
        handedOver += slice;
    }
}

void OutgoingTransfer::written()
{
    if (phase != Phase::Writing)
        return;
    writeMore();
    if (socket->bytesToWrite() > 0) {
        startTimer(command.stallTimeoutMs); // progress: the peer is taking bytes
        return;
    }
    if (!command.readReply) {
        finish(CommandOutcome::Status::Sent, {});
        return;
    }
    phase = Phase::AwaitingReply;
    startTimer(command.replyTimeoutMs);
    readReply(); // a fast peer may have answered already
}

void OutgoingTransfer::readReply()
{
    if (phase == Phase::Done)
        return;
    const QByteArray bytes = socket->readAll();
    if (!command.readReply)
        return; // nothing is expected; what the peer says is not our business
    reply.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (phase != Phase::AwaitingReply)
        return;
    if (command.replyTimeoutIsIdle && !bytes.isEmpty())
        startTimer(command.replyTimeoutMs); // the reply is still coming
    try {
        if (std::optional<std::string> block = reply.takeBlock())
            finish(CommandOutcome::Status::Replied, {}, QByteArray(block->data(), static_cast<qsizetype>(block->size())));
    } catch (const FormatError& error) {
        finish(CommandOutcome::Status::BadReply, QString::fromLatin1(error.what()));
    }
}

void OutgoingTransfer::failed()
{
    switch (phase) {
    case Phase::Connecting:
        finish(CommandOutcome::Status::Unreachable, socket->errorString());
        break;
    case Phase::Writing:
        finish(CommandOutcome::Status::SendFailed, socket->errorString());
        break;
    case Phase::AwaitingReply:
        readReply(); // the reply may have come with the close
        if (phase != Phase::Done)
            finish(CommandOutcome::Status::NoReply, socket->errorString());
        break;
    case Phase::Done:
        break;
    }
}

void OutgoingTransfer::timedOut()
{
    switch (phase) {
    case Phase::Connecting:
        finish(CommandOutcome::Status::Unreachable,
            QStringLiteral("no connection within %1 ms").arg(command.connectTimeoutMs));
        break;
    case Phase::Writing:
        finish(CommandOutcome::Status::SendFailed,
            QStringLiteral("the peer took no bytes for %1 ms").arg(command.stallTimeoutMs));
        break;
    case Phase::AwaitingReply:
        finish(CommandOutcome::Status::NoReply,
            QString::fromLatin1(command.replyTimeoutIsIdle ? "no reply bytes for %1 ms" : "no reply within %1 ms")
                .arg(command.replyTimeoutMs));
        break;
    case Phase::Done:
        break;
    }
}

void OutgoingTransfer::startTimer(int milliseconds)
{
    timer->start(std::max(milliseconds, 0));
}

void OutgoingTransfer::finish(CommandOutcome::Status status, const QString& error, QByteArray replyBytes)
{
    if (phase == Phase::Done)
        return;
    phase = Phase::Done;
    timer->stop();
    socket->disconnect(this);
    if (status == CommandOutcome::Status::Sent || status == CommandOutcome::Status::Replied)
        socket->disconnectFromHost(); // everything is with the kernel; close in order
    else
        socket->abort();
    CommandOutcome outcome{status, std::move(replyBytes), error};
    deleteLater();
    if (completion)
        completion(outcome);
}

} // namespace varnel::master::net
