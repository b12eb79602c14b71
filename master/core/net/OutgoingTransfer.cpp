#include "master/core/net/OutgoingTransfer.h"

#include "master/core/net/ReplyFile.h"

#include "common/ByteOrder.h"
#include "common/FormatError.h"

#include <QTcpSocket>
#include <QTimer>

namespace varnel::master::net {

namespace {

constexpr qsizetype WriteSlice = 256 * 1024;
// What Qt reads from the socket ahead of a reply meant for a file: all that is held of it.
constexpr qint64 ReplyFileReadBuffer = 256 * 1024;
constexpr qsizetype CountSize = 4;

} // namespace

OutgoingTransfer::OutgoingTransfer(OutgoingCommand outgoing, Completion done, QObject* parent)
    : QObject(parent), command(std::move(outgoing)), completion(std::move(done)), socket(new QTcpSocket(this)),
      timer(new QTimer(this)), reply(command.replyCap), replyClock(command.replyRate)
{
    if (command.replyFile)
        socket->setReadBufferSize(ReplyFileReadBuffer);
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
    if (command.replyFile) {
        try {
            command.replyFile->begin();
        } catch (const std::exception& error) {
            finish(CommandOutcome::Status::NotStored, QString::fromUtf8(error.what()));
            return;
        }
        replyClock.restart();
        startTimer(replyClock.msLeft());
    } else {
        startTimer(command.replyTimeoutMs);
    }
    readReply(); // a fast peer may have answered already
}

void OutgoingTransfer::readReply()
{
    if (phase == Phase::Done)
        return;
    if (command.replyFile) {
        // Left in the socket's small buffer until the request is written; then straight to the file.
        if (phase == Phase::AwaitingReply)
            streamReply();
        return;
    }
    const QByteArray bytes = socket->readAll();
    if (!command.readReply)
        return; // nothing is expected; what the peer says is not our business
    reply.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (phase != Phase::AwaitingReply)
        return;
    try {
        if (std::optional<std::string> block = reply.takeBlock())
            finish(CommandOutcome::Status::Replied, {}, QByteArray(block->data(), static_cast<qsizetype>(block->size())));
    } catch (const FormatError& error) {
        finish(CommandOutcome::Status::BadReply, QString::fromLatin1(error.what()));
    }
}

void OutgoingTransfer::streamReply()
{
    const QByteArray bytes = socket->read(ReplyFileReadBuffer);
    if (bytes.isEmpty())
        return;
    replyClock.arrived(std::size_t(bytes.size()));
    std::string_view rest(bytes.constData(), std::size_t(bytes.size()));
    if (replyLeft < 0) {
        const std::size_t needed = std::size_t(CountSize - replyCount.size());
        const std::string_view count = rest.substr(0, needed);
        replyCount.append(count.data(), qsizetype(count.size()));
        rest.remove_prefix(count.size());
        if (replyCount.size() < CountSize)
            return replyArrived();
        const std::int32_t announced = bigEndian32(std::string_view(replyCount.constData(), CountSize));
        if (announced < 0 || std::size_t(announced) > command.replyCap)
            return finish(CommandOutcome::Status::BadReply,
                QStringLiteral("the reply announces %1 bytes, at most %2 are taken").arg(announced).arg(command.replyCap));
        replyLeft = announced;
    }
    if (qint64(rest.size()) > replyLeft)
        rest = rest.substr(0, std::size_t(replyLeft)); // what follows the block is not ours
    try {
        command.replyFile->write(rest);
        replyLeft -= qint64(rest.size());
        if (replyLeft == 0) {
            command.replyFile->complete();
            return finish(CommandOutcome::Status::Replied, {});
        }
    } catch (const std::exception& error) {
        return finish(CommandOutcome::Status::NotStored, QString::fromUtf8(error.what()));
    }
    replyArrived();
}

// Moves the reply's deadline as far as the bytes that have arrived earn it, and reads on when
// more waits in the socket than one read takes.
void OutgoingTransfer::replyArrived()
{
    const int leftMs = replyClock.msLeft();
    if (leftMs <= 0)
        return finish(CommandOutcome::Status::NoReply, QStringLiteral("the reply comes too slowly"));
    startTimer(leftMs);
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &OutgoingTransfer::readReply, Qt::QueuedConnection);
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
        // The reply may have come with the close.
        if (command.replyFile) {
            while (phase != Phase::Done && socket->bytesAvailable() > 0)
                streamReply();
        } else {
            readReply();
        }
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
            command.replyFile ? QStringLiteral("the reply comes too slowly")
                              : QStringLiteral("no reply within %1 ms").arg(command.replyTimeoutMs));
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
    command.replyFile.reset(); // an unfinished reply's temporary file goes with it
    deleteLater();
    if (completion)
        completion(outcome);
}

} // namespace varnel::master::net
