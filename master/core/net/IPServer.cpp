#include "master/core/net/IPServer.h"

#include "common/SystemErrorText.h"

#include "master/core/net/KeepAlive.h"
#include "master/core/net/NetLogging.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnel::master::net {

namespace {

// Room for a whole school of PCs connecting at once after a restart of the master.
constexpr int ListenBacklog = 4096;
constexpr int ReservedDescriptors = 16384;
// Events taken per wake-up; the rest wait for the next turn of the event loop.
constexpr int EventsPerTurn = 256;
// How long accepting rests when the program has run out of descriptors.
constexpr int AcceptPauseMs = 200;

// In German: what the teacher reads when a port cannot be opened.
QString systemError()
{
    return QString::fromStdString(systemErrorText(errno));
}

// The socket address for `address`: IPv4 as it is, everything else on an IPv6 socket, where
// "any" also takes IPv4 peers.
bool socketAddress(const QHostAddress& address, quint16 port, sockaddr_storage& out, socklen_t& length)
{
    out = {};
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (address == QHostAddress::AnyIPv4 || (isIpv4 && address != QHostAddress::Any)) {
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address == QHostAddress::AnyIPv4 ? INADDR_ANY : ipv4);
        length = sizeof *in;
        return true;
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address == QHostAddress::Any ? Q_IPV6ADDR{} : address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
    length = sizeof *in6;
    return true;
}

// Grows the descriptor table once to room for `count` descriptors (or the open-file limit). The
// kernel grows it by doubling as descriptors are taken, and in a program with threads each growth
// waits for an RCU grace period, some milliseconds in which nothing is accepted: a burst of
// thousands of PCs would fill the backlog meanwhile, and the PCs left out would try again only a
// second later. The table never shrinks, so taking one high descriptor and closing it is enough.
void reserveDescriptorTable(int listener, int count)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t room = std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(count));
    if (room < 2)
        return;
    const int high = ::fcntl(listener, F_DUPFD_CLOEXEC, static_cast<int>(room - 1));
    if (high >= 0)
        ::close(high);
}

QString peerText(const sockaddr_storage& peer)
{
    QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
    return addressText(address);
}

} // namespace

IPServer::IPServer(const CommandDispatcher& commandDispatcher, QObject* parent)
    : QObject(parent), dispatcher(commandDispatcher)
{
}

IPServer::~IPServer()
{
    close();
}

bool IPServer::listen(const QHostAddress& address, quint16 port)
{
    close();
    sockaddr_storage where{};
    socklen_t length = 0;
    socketAddress(address, port, where, length);
    listener = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0 && where.ss_family == AF_INET6 && address == QHostAddress::Any) {
        // A system without IPv6: "any" is every IPv4 address.
        socketAddress(QHostAddress::AnyIPv4, port, where, length);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    const int on = 1, off = 0;
    if (listener >= 0) {
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (where.ss_family == AF_INET6)
            ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        // Every accepted connection inherits these from the listener, so no connection pays for
        // them: keepalive, and replies (single small writes) without Nagle's delay.
        if (!enableKeepAlive(listener))
            qCWarning(netLog) << "keepalive refused:" << systemError();
        ::setsockopt(listener, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&where), length) != 0
        || ::listen(listener, ListenBacklog) != 0) {
        lastError = systemError();
        close();
        return false;
    }
    reserveDescriptorTable(listener, ReservedDescriptors);
    epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr; // the listener
    if (epoll < 0 || ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event) != 0) {
        lastError = systemError();
        close();
        return false;
    }
    notifier = new QSocketNotifier(epoll, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &IPServer::processEvents);
    lastError.clear();
    return true;
}

QString IPServer::errorString() const
{
    return lastError;
}

bool IPServer::isListening() const
{
    return listener >= 0;
}

quint16 IPServer::serverPort() const
{
    sockaddr_storage where{};
    socklen_t length = sizeof where;
    if (listener < 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0)
        return 0;
    return where.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&where)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&where)->sin_port);
}

void IPServer::close()
{
    const QSet<CommandConnection*> connections = std::exchange(open, {});
    for (CommandConnection* connection : connections) {
        connection->disconnect(this);
        connection->abort();
        connection->deleteLater();
    }
    openPerAddress.clear();
    withWaitingLines.clear();
    if (!connections.isEmpty())
        emit connectionCountChanged(0);
    if (notifier) {
        // close() may run inside the notifier's own signal (a handler stopping the server).
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    if (listener >= 0)
        ::close(listener);
    if (epoll >= 0)
        ::close(epoll);
    listener = epoll = -1;
    acceptPaused = false;
}

QList<CommandConnection*> IPServer::connectionsFrom(const QString& address) const
{
    return openPerAddress.value(address);
}

std::size_t IPServer::unsentReplyBytesFrom(const QString& address) const
{
    const QList<CommandConnection*> connections = openPerAddress.value(address);
    return connections.isEmpty() ? 0 : *connections.first()->addressReplyBytes();
}

void IPServer::processEvents()
{
    turnPosted = false;
    epoll_event events[EventsPerTurn];
    const int ready = epoll >= 0 ? ::epoll_wait(epoll, events, EventsPerTurn, 0) : 0;
    // Every turn accepts, whether or not the listener is among this turn's events: while thousands
    // of connections have lines waiting, epoll would report the listener only once in so many turns,
    // the backlog would overflow and the PCs still connecting would wait a second for their SYN
    // to be sent again.
    if (epoll >= 0 && !acceptPaused)
        acceptPending();
    for (int i = 0; i < ready && epoll >= 0; ++i) {
        if (events[i].data.ptr == nullptr)
            continue; // the listener: accepted above
        auto* connection = static_cast<CommandConnection*>(events[i].data.ptr);
        connection->handleEvents(events[i].events);
        if (connection->hasWaitingLines() && !withWaitingLines.contains(connection))
            withWaitingLines.append(connection);
    }
    serveWaitingLines();
    emit turnFinished();
}

// Every connection with waiting lines hands on its share, in turn; the ones with lines left over
// are served again in a turn of their own, after the event loop has run what else is due.
void IPServer::serveWaitingLines()
{
    const QList<CommandConnection*> turn = std::exchange(withWaitingLines, {});
    for (CommandConnection* connection : turn) {
        if (!connection->isOpen())
            continue; // ended by an earlier line of this turn (and freed only later)
        if (connection->dispatchWaiting() && !withWaitingLines.contains(connection))
            withWaitingLines.append(connection);
    }
    if (!withWaitingLines.isEmpty() && !turnPosted && epoll >= 0) {
        turnPosted = true;
        QTimer::singleShot(0, this, &IPServer::processEvents);
    }
}

void IPServer::acceptPending()
{
    const int before = connectionCount();
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pauseAccepting(); // out of descriptors: the waiting peers would keep the loop spinning
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                qCWarning(netLog) << "accept failed:" << systemError();
            break;
        }
        const QString address = peerText(peer);
        if (!admit(address)) {
            ::close(fd);
            continue;
        }
        const QList<CommandConnection*> sameAddress = openPerAddress.value(address);
        auto* connection = new CommandConnection(fd, epoll, address, nextSerial++, replyLimits,
            sameAddress.isEmpty() ? nullptr : sameAddress.first()->addressReplyBytes(), this);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.ptr = connection;
        if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            if (connectionLines.first(QStringLiteral("not watched ") + address))
                qCWarning(netLog) << "connection from" << address << "not watched:" << systemError();
            delete connection;
            continue;
        }
        connect(connection, &CommandConnection::lineReceived, this, &IPServer::handleLine);
        connect(connection, &CommandConnection::closed, this, &IPServer::handleClosed);
        open.insert(connection);
        openPerAddress[address].append(connection);
    }
    // Told once for all the connections of this turn, not once for each.
    if (connectionCount() != before)
        emit connectionCountChanged(connectionCount());
}

bool IPServer::admit(const QString& address)
{
    if (openPerAddress.value(address).size() < maxPerAddress)
        return true;
    if (connectionLines.first(QStringLiteral("refused ") + address))
        qCWarning(netLog) << address << "holds" << maxPerAddress << "connections already; further ones are closed";
    return false;
}

void IPServer::pauseAccepting()
{
    qCWarning(netLog) << "no connection accepted for a while:" << systemError();
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, listener, nullptr);
    acceptPaused = true;
    QTimer::singleShot(AcceptPauseMs, this, [this, listening = listener] {
        if (listener != listening || epoll < 0)
            return; // closed or listening anew meanwhile
        acceptPaused = false;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = nullptr;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
    });
}

void IPServer::handleLine(CommandConnection* connection, const std::string& line)
{
    try {
        dispatcher.dispatch(CommandRequest::fromLine(connection, connection->peerAddress(), line));
    } catch (const std::exception& error) {
        // A handler's failure ends that request only; the connection goes on reading.
        if (connectionLines.first(QStringLiteral("failed ") + connection->peerAddress()))
            qCWarning(netLog) << "request from" << connection->peerAddress() << "failed:" << error.what();
    }
}

void IPServer::handleClosed(CommandConnection* connection, const QString& reason)
{
    if (!open.remove(connection))
        return;
    withWaitingLines.removeOne(connection);
    const auto sameAddress = openPerAddress.find(connection->peerAddress());
    sameAddress->removeOne(connection);
    if (sameAddress->isEmpty())
        openPerAddress.erase(sameAddress);
    if (connectionLines.first(QStringLiteral("ended ") + connection->peerAddress()))
        qCDebug(netLog) << "connection from" << connection->peerAddress() << "ended:" << reason;
    emit connectionCountChanged(connectionCount());
    if (dropHandler) {
        try {
            dropHandler(*connection);
        } catch (const std::exception& error) {
            if (connectionLines.first(QStringLiteral("sign-out ") + connection->peerAddress()))
                qCWarning(netLog) << "sign-out of" << connection->peerAddress() << "failed:" << error.what();
        }
    }
    connection->deleteLater();
}

} // namespace varnel::master::net
