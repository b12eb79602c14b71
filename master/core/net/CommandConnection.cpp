#include "master/core/net/CommandConnection.h"

#include "common/BlockParser.h"
#include "common/FormatError.h"

#include <QMetaObject>

#include <cerrno>
#include <cstring>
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

CommandConnection::CommandConnection(int fd, int epollFd, const QString& peerAddress, quint64 serial, QObject* parent)
    : QObject(parent), socket(fd), epoll(epollFd), peer(peerAddress), number(serial)
{
}

CommandConnection::~CommandConnection()
{
    if (!ended) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, socket, nullptr);
        ::close(socket);
    }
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
            unsent += *replies.front().block;
        replies.removeFirst();
        ++firstPlace;
    }
    if (unsent.size() > MaxUnsentBytes) {
        finishLater(QStringLiteral("the peer does not read its replies"));
        return;
    }
    if (idle && !unsent.empty())
        writePending();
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
        const ssize_t n = ::send(socket, unsent.data(), unsent.size(), MSG_NOSIGNAL);
        if (n > 0) {
            unsent.erase(0, static_cast<std::size_t>(n));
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
    emit closed(this, reason);
}

} // namespace varnel::master::net
