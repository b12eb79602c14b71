#pragma once
// Test peer: a plain non-blocking socket of a PC (from its own 127.0.x.y address), without any event
// loop of its own, so a test can hold thousands of them; closed when it goes.
#include <QHostAddress>
#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace varnel::master::test {

class PlainSocket {
public:
    // A `receiveBuffer` above 0 makes the socket's receive buffer that small (a peer that reads
    // nothing then leaves the master's replies waiting at once).
    PlainSocket(const QString& from, quint16 port, int receiveBuffer = 0) : fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(QHostAddress(from).toIPv4Address());
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in master{};
        master.sin_family = AF_INET;
        master.sin_port = htons(port);
        master.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Without waiting: a server that accepts from its event loop lets the connection complete later.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&master), sizeof master) == 0 || errno == EINPROGRESS;
    }
    ~PlainSocket() { ::close(fd); }
    PlainSocket(const PlainSocket&) = delete;
    PlainSocket& operator=(const PlainSocket&) = delete;

    // Sends what the socket takes now, from `bytes` on at `sent`; false once the master has closed it.
    bool push(std::string_view bytes, std::size_t& sent)
    {
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN);
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Takes what has arrived without waiting.
    std::string receive()
    {
        std::string bytes;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }

    // True once the master has closed the connection (its end, or a reset, has arrived).
    bool closedByMaster() const
    {
        char byte = 0;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    int fd;
    bool connected = false;
};

} // namespace varnel::master::test
