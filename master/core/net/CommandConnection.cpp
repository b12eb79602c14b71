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

bool CommandConnection::sendBlock(std::string_view payload)
{
    if (ended || finishing)
        return false;
    const bool idle = unsent.empty();
    unsent += encodeBlock(payload);
    if (unsent.size() > MaxUnsentBytes) {
        finishLater(QStringLiteral("the peer does not read its replies"));
        return false;
    }
    if (idle)
        writePending();
    return !finishing;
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
        readLines();
}

void CommandConnection::readLines()
{
    char buffer[64 * 1024];
    while (!ended) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (!takeLines())
                return;
            continue;
        }
        if (n == 0) {
            finish(QStringLiteral("peer closed"));
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            finish(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
}

// Hands on every complete line; false when the connection has ended.
bool CommandConnection::takeLines()
{
    try {
        while (!ended) {
            std::optional<std::string> line = lines.takeLine();
            if (!line)
                return true;
            emit lineReceived(this, *line);
        }
    } catch (const FormatError& error) {
        // A line longer than the limit ends the connection like any other failed read.
        finish(QString::fromLatin1(error.what()));
    }
    return false;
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
