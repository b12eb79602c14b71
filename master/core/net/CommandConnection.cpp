#include "master/core/net/CommandConnection.h"

#include "common/BlockParser.h"
#include "common/FormatError.h"

#include <QMetaObject>
#include <QTimerEvent>

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnel::master::net {

QString addressText(const QHostAddress& address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

CommandConnection::CommandConnection(int fd, int epollFd, const QString& peerAddress, quint64 serial,
    const ReplyLimits& replyLimits, AddressReplyBytes addressReplies, QObject* parent)
    : QObject(parent), socket(fd), epoll(epollFd), peer(peerAddress), number(serial), limits(replyLimits),
      addressUnsent(addressReplies ? std::move(addressReplies) : std::make_shared<std::size_t>(0))
{
}

CommandConnection::~CommandConnection()
{
    if (!ended) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, socket, nullptr);
        ::close(socket);
    }
    freeUnsent();
}

CommandConnection::ReplyPlace CommandConnection::reserveReply()
{
    replies.append(Reply{});
    return firstPlace + static_cast<ReplyPlace>(replies.size()) - 1;
}

bool CommandConnection::sendReply(ReplyPlace place, std::string_view payload)
{
    if (ended || finishing)
        return false;
    settle(place, encodeBlock(payload));
    return !finishing;
}

void CommandConnection::dropReply(ReplyPlace place)
{
    if (!ended && !finishing)
        settle(place, std::nullopt);
}

// Settles one place, then moves every settled reply at the front into the unsent bytes.
void CommandConnection::settle(ReplyPlace place, std::optional<std::string> block)
{
    if (place < firstPlace || place - firstPlace >= static_cast<ReplyPlace>(replies.size()))
        return;
    Reply& reply = replies[static_cast<qsizetype>(place - firstPlace)];
    reply.settled = true;
    reply.block = std::move(block);
    const bool idle = unsent.empty();
    while (!replies.empty() && replies.front().settled) {
        if (replies.front().block)
            queueUnsent(std::move(*replies.front().block));
        replies.removeFirst();
        ++firstPlace;
    }
    // What the socket takes at once waits for nobody.
    if (idle && !unsent.empty())
        writePending();
    QString overBound;
    if (unsentSize > limits.perConnection)
        overBound = QStringLiteral("the peer does not read its replies");
    else if (*addressUnsent > limits.perAddress)
        overBound = QStringLiteral("the replies waiting for this address pass their bound");
    if (!overBound.isEmpty()) {
        // Freed now, so the bound holds also while the connection waits for its end.
        freeUnsent();
        finishLater(overBound);
    }
}

void CommandConnection::queueUnsent(std::string block)
{
    if (block.empty())
        return;
    unsentSize += block.size();
    *addressUnsent += block.size();
    unsent.append(std::move(block));
}

// The socket took `bytes` of the first blocks.
void CommandConnection::sent(std::size_t bytes)
{
    unsentSize -= bytes;
    *addressUnsent -= bytes;
    if (readingClock)
        readingClock->arrived(bytes);
    sentOfFirst += bytes;
    if (sentOfFirst == unsent.first().size()) {
        unsent.removeFirst();
        sentOfFirst = 0;
    }
}

void CommandConnection::freeUnsent()
{
    *addressUnsent -= unsentSize;
    unsentSize = 0;
    sentOfFirst = 0;
    unsent.clear();
}

void CommandConnection::abort()
{
    finish(QStringLiteral("closed by the master"));
}

void CommandConnection::handleEvents(std::uint32_t events)
{
    if (ended)
        return;
    if (events & EPOLLOUT)
        writePending();
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        readShare();
}

// One read of at most this turn's share; the socket stays readable for the next turn when more
// has arrived. Complete lines join the waiting ones.
void CommandConnection::readShare()
{
    char buffer[ReadBytesPerTurn];
    ssize_t n = 0;
    do
        n = ::recv(socket, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    if (n == 0) {
        finish(QStringLiteral("peer closed"));
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            finish(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    try {
        while (std::optional<std::string> line = lines.takeLine())
            waiting.push_back(std::move(*line));
    } catch (const FormatError& error) {
        // A line longer than the limit ends the connection like any other failed read; the lines
        // before it are not handed on either.
        finish(QString::fromLatin1(error.what()));
        return;
    }
    if (static_cast<std::size_t>(waiting.size()) > MaxWaitingLines)
        finish(QStringLiteral("more than %1 lines waiting").arg(MaxWaitingLines));
}

bool CommandConnection::dispatchWaiting()
{
    for (int i = 0; i < LinesPerTurn && !ended && !waiting.empty(); ++i) {
        const std::string line = waiting.takeFirst();
        emit lineReceived(this, line);
    }
    return hasWaitingLines();
}

void CommandConnection::writePending()
{
    while (!unsent.empty()) {
        const std::string& first = unsent.first();
        const ssize_t n = ::send(socket, first.data() + sentOfFirst, first.size() - sentOfFirst, MSG_NOSIGNAL);
        if (n > 0) {
            sent(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watchForWriting(true);
            return;
        }
        finishLater(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    watchForWriting(false);
}

void CommandConnection::watchForWriting(bool on)
{
    if (on == watchingForWriting)
        return; // most replies leave at once: no system call for them
    watchingForWriting = on;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (on ? EPOLLOUT : 0u);
    event.data.ptr = this;
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, socket, &event);
    // The replies wait for the peer from now on: it must read them at the minimum rate.
    if (readingTimer != 0)
        killTimer(std::exchange(readingTimer, 0));
    if (on) {
        readingClock = std::make_unique<MinimumRateClock>(limits.reading);
        readingClock->restart();
        readingTimer = startTimer(readingClock->msLeft());
    } else {
        readingClock.reset();
    }
}

void CommandConnection::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != readingTimer || !readingClock)
        return QObject::timerEvent(event);
    killTimer(std::exchange(readingTimer, 0));
    const int leftMs = readingClock->msLeft();
    if (leftMs <= 0)
        finish(QStringLiteral("the peer reads its replies too slowly"));
    else
        readingTimer = startTimer(leftMs);
}

void CommandConnection::finishLater(const QString& reason)
{
    if (finishing || ended)
        return;
    finishing = true;
    QMetaObject::invokeMethod(this, [this, reason] { finish(reason); }, Qt::QueuedConnection);
}

void CommandConnection::finish(const QString& reason)
{
    if (ended)
        return;
    ended = true;
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, socket, nullptr);
    ::close(socket);
    if (readingTimer != 0)
        killTimer(std::exchange(readingTimer, 0));
    readingClock.reset();
    freeUnsent();
    emit closed(this, reason);
}

} // namespace varnel::master::net
