#pragma once
// Test peer: a loopback address whose port swallows connection attempts. Its listener's accept
// queue is full and nobody accepts, so the kernel drops every further SYN and a connect neither
// succeeds nor fails: it hangs until the caller's time-out, like a PC that is switched off.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace varnel::master::test {

class BlackHole {
public:
    BlackHole(const std::string& address, unsigned short port)
    {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ready = ::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && ::listen(listener, 0) == 0;
        // One finished connection fills a queue of length 0.
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ready = ready && ::connect(filler, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    }
    ~BlackHole()
    {
        ::close(filler);
        ::close(listener);
    }
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;

    bool isReady() const { return ready; }

private:
    int listener = -1;
    int filler = -1;
    bool ready = false;
};

} // namespace varnel::master::test
