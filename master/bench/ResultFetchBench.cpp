// Eight pupil PCs hand in a result of 64 MiB each at the same time (127.0.9.1 to 127.0.9.8, each
// PC a thread of its own on loopback), fetched through the master's command queue as the lesson
// view fetches them, while a command goes to a ninth PC. Prints, for results written to their
// files as they arrive and, as the reference, for results held whole until complete (as before):
// the master's peak memory growth per result (goal: under 1 MiB each when written as they arrive),
// the time until all are stored, how long the command to the ninth PC waited (goal: under 100 ms),
// and the longest gap of a 10 ms timer on the main thread.
#include "master/bench/ProcessMemory.h"
#include "master/core/net/CommandQueue.h"
#include "master/core/net/ReplyFile.h"

#include "common/BlockParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace varnel;
using namespace varnel::master::net;

using varnel::bench::procStatusKiB;
using varnel::bench::resetPeakMemory;

namespace {

constexpr int Pcs = 8;
constexpr quint16 Port = 44900;
constexpr std::size_t ResultBytes = 64u * 1024 * 1024 - 64;



QString address(int pc)
{
    return QStringLiteral("127.0.9.%1").arg(pc + 1);
}

int listenOn(const QString& host)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(Port);
    ::inet_pton(AF_INET, host.toLatin1().constData(), &where.sin_addr);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(listener, 8) != 0)
        std::fprintf(stderr, "cannot listen on %s\n", qPrintable(host));
    return listener;
}

// A pupil PC's command port: answers each request with the result block, on a thread of its own.
struct ResultPeer {
    int listener;
    const std::string& block;
    std::thread thread;

    ResultPeer(const QString& host, const std::string& resultBlock) : listener(listenOn(host)), block(resultBlock)
    {
        thread = std::thread([this] { run(); });
    }
    ~ResultPeer()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        thread.join();
    }
    void run()
    {
        for (;;) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                return;
            char request[64];
            if (::recv(connection, request, sizeof request, 0) > 0)
                for (std::size_t sent = 0; sent < block.size();) {
                    const ssize_t n = ::send(connection, block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += std::size_t(n);
                }
            ::close(connection);
        }
    }
};

struct Figures {
    double peakGrowthMiBPerResult = 0;
    qint64 allStoredMs = 0;
    qint64 commandWaitedMs = -1;
    qint64 longestStallMs = 0;
    int stored = 0;
};

Figures fetchAll(bool intoFiles, const QString& folder)
{
    CommandQueue queue;
    Figures figures;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.longestStallMs = std::max(figures.longestStallMs, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    const long baseKiB = procStatusKiB("VmRSS:");
    resetPeakMemory();
    clock.start();
    ticker.start(10);
    int done = 0;
    for (int pc = 0; pc < Pcs; ++pc) {
        auto command = OutgoingCommand::line(address(pc), Port, "GET_WORKRESULT");
        const QString file = QStringLiteral("%1/result-%2-%3.doc").arg(folder).arg(intoFiles).arg(pc);
        if (intoFiles)
            command.expectReplyInto(std::make_shared<ReplyFile>(file, folder + QStringLiteral("/parts")), MinimumRate{});
        else
            command.expectReply(60000);
        queue.submit(std::move(command), [&, intoFiles, file](const CommandOutcome& outcome) {
            if (outcome.status == CommandOutcome::Status::Replied) {
                if (!intoFiles) {
                    QFile out(file); // stored as the lesson view did: the whole reply, then the file
                    if (out.open(QIODevice::WriteOnly) && out.write(outcome.reply) == outcome.reply.size())
                        ++figures.stored;
                } else {
                    ++figures.stored;
                }
            }
            if (++done == Pcs) {
                figures.allStoredMs = clock.elapsed();
                QCoreApplication::exit();
            }
        });
    }
    // A command to a ninth PC, which takes it at once.
    const int otherPc = listenOn(address(Pcs));
    std::atomic<qint64> arrivedMs{-1};
    std::thread other([&] {
        const int connection = ::accept(otherPc, nullptr, nullptr);
        char line[64];
        if (connection >= 0 && ::recv(connection, line, sizeof line, 0) > 0)
            arrivedMs = clock.elapsed();
        if (connection >= 0)
            ::close(connection);
    });
    qint64 sentMs = -1;
    QTimer::singleShot(200, [&] {
        sentMs = clock.elapsed();
        queue.submit(OutgoingCommand::line(address(Pcs), Port, "SET_WORKREADY"));
    });
    QCoreApplication::exec();
    other.join();
    ::close(otherPc);
    figures.commandWaitedMs = arrivedMs >= 0 && sentMs >= 0 ? arrivedMs - sentMs : -1;
    figures.peakGrowthMiBPerResult = double(procStatusKiB("VmHWM:") - baseKiB) / 1024.0 / Pcs;
    return figures;
}

void print(const char* mode, const Figures& f)
{
    std::printf("%-28s %d of %d stored in %lld ms, peak memory growth %.1f MiB per result, command to another PC "
                "waited %lld ms, longest main-thread stall %lld ms\n",
        mode, f.stored, Pcs, (long long)f.allStoredMs, f.peakGrowthMiBPerResult, (long long)f.commandWaitedMs,
        (long long)f.longestStallMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    std::string payload(ResultBytes, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 2654435761u) >> 13);
    const std::string block = encodeBlock(payload);
    payload = {};
    std::vector<std::unique_ptr<ResultPeer>> peers;
    for (int pc = 0; pc < Pcs; ++pc)
        peers.push_back(std::make_unique<ResultPeer>(address(pc), block));

    std::printf("%d results of %zu MiB at once\n", Pcs, (ResultBytes + 64) / (1024 * 1024));
    print("written as they arrive:", fetchAll(true, folder.path()));
    print("held whole (reference):", fetchAll(false, folder.path()));
    return 0;
}
