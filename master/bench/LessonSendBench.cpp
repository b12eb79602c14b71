// Sending one lesson package of 20 MiB of documents to 30 pupil PCs on loopback (127.0.8.1 to
// 127.0.8.30, sinks on threads of their own), through the lesson view as a teacher does it. Prints
// the time until the last PC has the last byte against a reference (the container's compression
// of the same documents plus one raw loopback transfer of the package per PC, one after another;
// the goal: within 1.3 times), the master's peak memory growth against the package's size (goal:
// under twice), over the whole command and from the first byte on the wire (the delivery to all
// PCs), and the longest gap of a 10 ms timer on the main thread (goal: no stall over 50 ms).
#include "master/bench/ProcessMemory.h"
#include "master/core/TMainObject.h"
#include "master/core/lessons/TLessonProvideLogic.h"
#include "master/tests/support/DistributedLesson.h"

#include "common/LessonPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace varnel;
using namespace varnel::master;
using Clock = std::chrono::steady_clock;

using varnel::bench::procStatusKiB;
using varnel::bench::resetPeakMemory;

namespace {

constexpr int Pcs = 30;
constexpr int BasePort = 44700;
constexpr qsizetype DocumentBytes = 10 * 1024 * 1024; // two documents
using test::seed::DistributedLesson;
const QString Teacher = DistributedLesson::Teacher;
const QString Lesson = DistributedLesson::Lesson;
const QString Distribution = DistributedLesson::Distribution;

class QuietPrompt : public UserPrompt {
    bool confirm(const QString&) override { return true; }
    void information(const QString&) override {}
    void error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

QString address(int pc)
{
    return QStringLiteral("127.0.8.%1").arg(pc + 1);
}

// Office-like bytes: words from a small vocabulary with some binary noise, which LH5 compresses
// to about a third.
QByteArray document(quint32 seed)
{
    static const char* const words[] = {"Bruch", "Zähler", "Nenner", "kürzen", "erweitern", "Aufgabe", "Ergebnis",
        "gleichnamig", "Dezimalzahl", "Prozent", "Summe", "Differenz"};
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(DocumentBytes);
    while (bytes.size() < DocumentBytes) {
        if (random.bounded(8) == 0)
            for (int i = 0; i < 16; ++i)
                bytes.append(char(random.bounded(256)));
        bytes.append(words[random.bounded(12)]).append(' ');
    }
    bytes.resize(DocumentBytes);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}



// Set by the first sink that receives a byte: the package is built, the delivery has begun.
std::atomic<bool> deliveryStarted{false};
std::atomic<long> peakBeforeDeliveryKiB{0};

// A pupil PC's lesson port: accepts connections and swallows their bytes on a thread of its own;
// `received` counts them and `last` is when the last one came.
struct Sink {
    int listener = -1;
    std::atomic<long long> received{0};
    std::atomic<long long> lastNs{0};
    std::thread thread;

    Sink(const QString& host, int port)
    {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, host.toLatin1().constData(), &where.sin_addr);
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(listener, 8) != 0)
            std::fprintf(stderr, "cannot listen on %s:%d\n", qPrintable(host), port);
        thread = std::thread([this] { run(); });
    }
    ~Sink()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        thread.join();
    }
    void run()
    {
        std::vector<char> buffer(256 * 1024);
        for (;;) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                return;
            for (ssize_t n; (n = ::recv(connection, buffer.data(), buffer.size(), 0)) > 0;) {
                if (!deliveryStarted.exchange(true)) {
                    peakBeforeDeliveryKiB = procStatusKiB("VmHWM:");
                    resetPeakMemory();
                }
                received += n;
                lastNs = Clock::now().time_since_epoch().count();
            }
            ::close(connection);
        }
    }
};

// One raw transfer of `bytes` to the sink: connect, send all, close; waits until the sink has them.
void rawTransfer(const QString& host, int port, const std::string& bytes, Sink& sink)
{
    const long long before = sink.received;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, host.toLatin1().constData(), &where.sin_addr);
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
        std::fprintf(stderr, "raw transfer: no connection\n");
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(s, bytes.data() + sent, bytes.size() - sent, 0);
        if (n <= 0)
            break;
        sent += std::size_t(n);
    }
    ::close(s);
    while (sink.received - before < (long long)bytes.size())
        std::this_thread::yield();
}

double msSince(Clock::time_point start, long long endNs)
{
    return std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(endNs)) - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QuietPrompt prompt;
    TMainObject main(home.path(), prompt);
    main.LoadSettings();
    main.DataBaseDir = home.filePath(QStringLiteral("Daten/Default"));
    main.DataDir = home.filePath(QStringLiteral("Daten/"));
    main.BasePort = BasePort;
    main.SignedInUser.USR_IDENT = Teacher;
    main.SignedInUser.USR_LOGINNAME = QStringLiteral("MEIER");
    main.OpenDatabase();

    // One lesson with two documents of 10 MiB, distributed to a room of 30 signed-in PCs.
    db::Database& db = main.Connection();
    test::seed::distributedLesson(db, {QStringLiteral("Lesson_aufgabe.doc"), QStringLiteral("Template_blatt.doc"), QString()});
    const QString folder = main.DataDir + QStringLiteral("Lessons/MEIER/") + Lesson + QLatin1Char('/');
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("Lesson_aufgabe.doc"), document(1));
    writeFile(folder + QStringLiteral("Template_blatt.doc"), document(2));
    std::vector<std::unique_ptr<Sink>> sinks;
    for (int pc = 0; pc < Pcs; ++pc) {
        const QString ident = QStringLiteral("{50000000-0000-0000-0000-%1}").arg(pc, 12, 10, QLatin1Char('0'));
        const QString sign = QStringLiteral("PC%1").arg(pc, 2, 10, QLatin1Char('0'));
        test::seed::client(db, ident, sign);
        test::seed::distributedLessonPupil(
            db, QStringLiteral("{60000000-0000-0000-0000-%1}").arg(pc, 12, 10, QLatin1Char('0')), ident);
        test::seed::signedIn(db, {ident, db::currentStamp(), QStringLiteral("Raum 1"), sign, address(pc), {}});
        sinks.push_back(std::make_unique<Sink>(address(pc), main.Ports().LessonPort));
    }

    lessons::TLessonProvideLogic view(main);
    view.ReloadLessonView();
    int distribution = -1;
    for (std::size_t i = 0; i < view.rows().size(); ++i)
        if (view.rows()[i].ident == Distribution)
            distribution = int(i);

    // The longest gap between two ticks of a 10 ms timer while the package goes out.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    // The same timer for a second without a send: what the busy machine alone costs.
    sinceTick.start();
    ticker.start(10);
    QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    app.exec();
    ticker.stop();
    const qint64 idleGap = longestGap;
    longestGap = 0;

    int delivered = -1;
    QObject::connect(&view, &lessons::TLessonProvideLogic::packageSent, [&](int count) {
        delivered = count;
        QCoreApplication::quit();
    });

    const long rssBefore = procStatusKiB("VmRSS:");
    resetPeakMemory();
    const auto start = Clock::now();
    sinceTick.start();
    ticker.start(10);
    QTimer::singleShot(0, [&] { view.SendLesson(distribution); });
    app.exec();
    ticker.stop();
    long long lastNs = 0;
    for (const auto& sink : sinks)
        lastNs = std::max(lastNs, sink->lastNs.load());
    const double sendMs = msSince(start, lastNs);
    const long deliveryGrowthKiB = procStatusKiB("VmHWM:") - rssBefore;
    const long peakGrowthKiB = std::max(peakBeforeDeliveryKiB.load(), procStatusKiB("VmHWM:")) - rssBefore;

    // The reference: the container's compression, then one raw transfer of the package per PC.
    QFile sent(folder + QStringLiteral("send.txt"));
    sent.open(QIODevice::ReadOnly);
    const QByteArray packageBytes = sent.readAll();
    LessonPackage package = LessonPackage::load(packageBytes.toStdString());
    const auto compressStart = Clock::now();
    const std::string saved = package.save();
    const double compressMs = std::chrono::duration<double, std::milli>(Clock::now() - compressStart).count();
    const std::string block = [&] {
        std::string framed = encodeBlock(saved);
        return framed;
    }();
    const auto rawStart = Clock::now();
    for (int pc = 0; pc < Pcs; ++pc)
        rawTransfer(address(pc), main.Ports().LessonPort, block, *sinks[std::size_t(pc)]);
    const double rawMs = std::chrono::duration<double, std::milli>(Clock::now() - rawStart).count();

    const double packageMiB = double(packageBytes.size()) / (1024 * 1024);
    std::printf("documents %.1f MiB, package %.1f MiB, %d PCs (%d reached)\n",
        double(2 * DocumentBytes) / (1024 * 1024), packageMiB, Pcs, delivered);
    std::printf("send to the last byte     %8.1f ms\n", sendMs);
    std::printf("reference                 %8.1f ms (compression %.1f ms + %d raw transfers %.1f ms)\n",
        compressMs + rawMs, compressMs, Pcs, rawMs);
    std::printf("ratio                     %8.2f (goal: within 1.30)\n", sendMs / (compressMs + rawMs));
    std::printf("peak memory growth        %8.1f MiB = %.2f packages while building, %.1f MiB = %.2f packages while "
                "delivering (goal: under 2)\n",
        peakGrowthKiB / 1024.0, peakGrowthKiB / 1024.0 / packageMiB, deliveryGrowthKiB / 1024.0,
        deliveryGrowthKiB / 1024.0 / packageMiB);
    std::printf("longest main-thread gap   %8lld ms of a 10 ms timer (goal: at most 50 ms; %lld ms in a second without a send)\n",
        (long long)longestGap, (long long)idleGap);
    return 0;
}
