// tcp-throughput: a plain TCP bulk sender and sink for the filter's throughput benchmark.
//   tcp-throughput serve PORT             sink every connection's bytes until killed; after each
//                                         connection prints "BYTES CPU-NS" (the bytes it took and
//                                         the CPU time its thread spent on them)
//   tcp-throughput send HOST PORT SECONDS  send for SECONDS and print "MBIT/S CPU-NS BYTES" (the rate,
//                                         the CPU time the sender spent, the bytes sent)
// The CPU times include the kernel's work in the thread's context (on veth that is most of the
// stack, the packet filter's hooks among it), and they do not grow while the thread waits for a
// core, so they show the filter's cost even when other programs take turns on the machine.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

long long cpuNanoseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ns = [](const timeval& t) { return t.tv_sec * 1'000'000'000LL + t.tv_usec * 1'000LL; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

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
            const long long cpuBefore = cpuNanoseconds(RUSAGE_THREAD);
            unsigned long long bytes = 0;
            for (ssize_t n; (n = read(connection, sink, sizeof sink)) > 0;)
                bytes += static_cast<unsigned long long>(n);
            const long long cpu = cpuNanoseconds(RUSAGE_THREAD) - cpuBefore;
            close(connection);
            std::printf("%llu %lld\n", bytes, cpu);
            std::fflush(stdout);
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
    const long long cpuBefore = cpuNanoseconds(RUSAGE_SELF);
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
    std::printf("%.0f %lld %llu\n", bytes * 8.0 / elapsed / 1e6, cpuNanoseconds(RUSAGE_SELF) - cpuBefore, bytes);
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
