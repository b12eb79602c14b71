// tcp-throughput: a plain TCP bulk sender and sink for the filter's throughput benchmark.
//   tcp-throughput serve PORT             sink every connection's bytes until killed
//   tcp-throughput send HOST PORT SECONDS  send for SECONDS and print the rate in Mbit/s
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int serve(int port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
        std::perror("tcp-throughput serve");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::thread([connection] {
            static thread_local char sink[1 << 16];
            while (read(connection, sink, sizeof sink) > 0) {
            }
            close(connection);
        }).detach();
    }
}

int send(const char* host, int port, double seconds)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, host, &address.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("tcp-throughput send");
        return 1;
    }
    static char block[1 << 16];
    std::memset(block, 'x', sizeof block);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    unsigned long long bytes = 0;
    while (std::chrono::steady_clock::now() < end) {
        const ssize_t written = write(fd, block, sizeof block);
        if (written <= 0)
            return 1;
        bytes += static_cast<unsigned long long>(written);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fd);
    std::printf("%.0f\n", bytes * 8.0 / elapsed / 1e6);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0)
        return serve(std::atoi(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "send") == 0)
        return send(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
    std::fprintf(stderr, "usage: tcp-throughput serve PORT | send HOST PORT SECONDS\n");
    return 2;
}
