// Sign-in load on the master's command server: N simulated pupil PCs (each its own connection
// from an address 127.0.0.2 and up, at most 32 on one) connect at once and send LOGIN; then each sends PING every 5 s.
// The master runs in a child process (its own command server and workers on a fresh SQLite
// database, or PostgreSQL with --postgres), so its CPU time and memory are its own.
//
//   master-command-server-bench [--spread-ms MS] [--ping-seconds S] [--postgres HOST PORT USER] [N ...]
//
// Default N: 100 1000 5000. With --spread-ms the PCs connect one after another, evenly over that
// time (as PCs whose sign-in timers run unsynchronised do); without it they connect all at once. Reports, per N: the time until every PC has its LOGIN reply, the
// reply latency p50/p99 (from the LOGIN line to its whole reply block), the master's CPU time per
// sign-in, its CPU share of one core while the PCs only send PING, and its memory per PC. Before
// each N a trivial reference server (ReferenceServer) takes the same sign-ins in its own child
// process, and the master's time is given as a multiple of the reference's.
#include "master/core/TMainObject.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/Stamps.h"
#include "master/core/server/MasterCommandServer.h"

#include "common/BlockParser.h"
#include "common/CommandLine.h"
#include "common/Ident.h"
#include "common/TreeListStream.h"
#include "master/core/db/Stamps.h"
#include "platform/ProcessLimits.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace varnel;
using namespace varnel::master;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int PingIntervalSeconds = 5;
// The PCs' addresses from 127.0.0.2 on: at least 59, and never more PCs on one address than the
// master lets one address hold.
constexpr int PupilsPerAddress = 32;
int pupilAddresses(int count)
{
    return std::max(59, (count + PupilsPerAddress - 1) / PupilsPerAddress);
}

struct Options {
    std::vector<int> counts;
    int pingSeconds = 15;
    int spreadMs = 0;
    bool postgres = false;
    std::string pgHost, pgPort, pgUser;
};

std::string clientIdent(int i)
{
    char text[64];
    std::snprintf(text, sizeof text, "{%08X-0000-4000-8000-%012X}", i, i);
    return text;
}

// ---- the master, in the child process --------------------------------------------------------

// A database of its own on the PostgreSQL server, made and dropped through the "postgres" database.
void administerPostgres(const Options& options, const QString& statement)
{
    const QString name = QStringLiteral("bench-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QString::fromStdString(options.pgHost));
        db.setPort(std::stoi(options.pgPort));
        db.setUserName(QString::fromStdString(options.pgUser));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open())
            QSqlQuery(db).exec(statement);
    }
    QSqlDatabase::removeDatabase(name);
}

class Prompt : public UserPrompt {
    bool confirm(const QString&) override { return true; }
    void information(const QString&) override {}
    void error(const QString& text) override { std::fprintf(stderr, "master: %s\n", qPrintable(text)); }
};

// The reference: a trivial epoll server on the same database that, per LOGIN line, looks the PC up
// in REGCLIENTS and inserts its CONNECTED row with statements prepared once (each insert its own
// commit), then answers with a fixed "NO PROFILE" reply. What the master does beyond it (dispatch,
// the profile lookups, the reply tree, the window hooks) is the price of the real server.
class ReferenceServer {
public:
    ReferenceServer(db::Database& database, quint16 port) : lookup(database.connection()), insert(database.connection())
    {
        lookup.prepare(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS WHERE RGC_IDENT = ?"));
        insert.prepare(QStringLiteral("INSERT INTO CONNECTED (CON_LFDNR, CON_CREATESTAMP, CON_ROOM, CON_USERSIGN, CON_IP, "
                                      "CON_USERNAME) VALUES (?, ?, ?, ?, ?, ?)"));
        TreeList reply;
        reply.addRow("NO PROFILE");
        reply.addRow(std::string(17, '0'));
        reply.addRow("");
        replyBlock = encodeBlock(TreeListStream::write(reply));
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 4096);
        epoll = ::epoll_create1(0);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = listener;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
        notifier = std::make_unique<QSocketNotifier>(epoll, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { serve(); });
    }

private:
    void serve()
    {
        epoll_event events[256];
        const int ready = ::epoll_wait(epoll, events, 256, 0);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listener) {
                for (int client; (client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                    epoll_event event{};
                    event.events = EPOLLIN;
                    event.data.fd = client;
                    ::epoll_ctl(epoll, EPOLL_CTL_ADD, client, &event);
                }
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(fd);
                pending.erase(fd);
                continue;
            }
            std::string& input = pending[fd];
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t lf; (lf = input.find('\n')) != std::string::npos; input.erase(0, lf + 1))
                answer(fd, input.substr(0, lf));
        }
    }

    void answer(int fd, const std::string& line)
    {
        const std::vector<std::string> fields = CommandLine::split(line);
        if (fields.size() < 5 || fields[0] != "LOGIN")
            return;
        const QString ident = QString::fromStdString(fields[2]);
        lookup.bindValue(0, ident);
        if (lookup.exec() && lookup.next() && lookup.value(0).toInt() > 0) {
            const QVariantList values = {ident, db::currentStamp(), QString::fromStdString(fields[3]),
                QString::fromStdString(fields[1]), QStringLiteral("127.0.0.2"), QString::fromStdString(fields[4])};
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values[i]);
            insert.exec();
        }
        lookup.finish();
        ::send(fd, replyBlock.data(), replyBlock.size(), MSG_NOSIGNAL);
    }

    QSqlQuery lookup, insert;
    std::string replyBlock;
    int listener = -1, epoll = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<int, std::string> pending;
};

int runMaster(const Options& options, int count, quint16 port, int readyPipe, int stopPipe, bool reference)
{
    int argc = 1;
    char name[] = "master";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("varnel.*.debug=false"));
    QTemporaryDir home;
    Prompt prompt;
    const QString pgName = QStringLiteral("varnel_bench_%1").arg(::getpid());
    {
        TMainObject main(home.path(), prompt);
        main.LoadSettings();
        main.DataBaseDir = home.filePath(QStringLiteral("Daten/Default"));
        if (options.postgres) {
            administerPostgres(options, QStringLiteral("CREATE DATABASE %1").arg(pgName));
            main.ServerType = QStringLiteral("ADS_REMOTE_SERVER");
            main.DatabaseHost = QString::fromStdString(options.pgHost);
            main.DatabasePort = std::stoi(options.pgPort);
            main.DatabaseUser = QString::fromStdString(options.pgUser);
            main.DatabaseName = pgName;
            main.SetDatabasePassword(QStringLiteral("trusted"));
        }
        main.OpenDatabase();
        {
            db::Database& db = main.Connection();
            db::Transaction transaction(db);
            db::RegisteredClients clients(db);
            const QString stamp = db::currentStamp();
            for (int i = 0; i < count; ++i) {
                const QString ident = QString::fromStdString(clientIdent(i));
                clients.record({ident, QStringLiteral("PC %1").arg(i), QStringLiteral("Raum 1")}, stamp);
            }
            transaction.commit();
        }
        std::unique_ptr<MasterCommandServer> server;
        std::unique_ptr<ReferenceServer> trivial;
        if (reference) {
            trivial = std::make_unique<ReferenceServer>(main.Connection(), port);
        } else {
            server = std::make_unique<MasterCommandServer>(main);
            server->listen(port, QHostAddress(QStringLiteral("127.0.0.1")));
        }
        QSocketNotifier stop(stopPipe, QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        const char ready = 'r';
        if (::write(readyPipe, &ready, 1) != 1)
            return 1;
        app.exec();
    }
    if (options.postgres)
        administerPostgres(options, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
    return 0;
}

// ---- measuring the child ---------------------------------------------------------------------

double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::size_t at = end + 2;
    while (at < text.size()) {
        const std::size_t next = text.find(' ', at);
        fields.push_back(text.substr(at, next - at));
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    // Fields after the name: state is 0, utime 11, stime 12.
    if (fields.size() < 13)
        return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// ---- the pupil PCs, in the parent: plain non-blocking sockets on epoll ------------------------

struct Pupil {
    int fd = -1;
    bool connected = false;
    bool signedIn = false;
    std::string login;
    std::size_t sent = 0;
    std::string received;
    Clock::time_point loginSent;
    Clock::time_point nextPing;
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

bool connectPupil(Pupil& pupil, int i, int addresses, quint16 port, int epoll)
{
    pupil.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (pupil.fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((127u << 24) | static_cast<unsigned>(2 + i % addresses));
    ::bind(pupil.fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in master{};
    master.sin_family = AF_INET;
    master.sin_port = htons(port);
    master.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(pupil.fd, reinterpret_cast<sockaddr*>(&master), sizeof master) != 0 && errno != EINPROGRESS)
        return false;
    epoll_event event{};
    event.events = EPOLLOUT | EPOLLIN;
    event.data.u32 = static_cast<std::uint32_t>(i);
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, pupil.fd, &event) == 0;
}

void sendPending(Pupil& pupil)
{
    while (pupil.sent < pupil.login.size()) {
        const ssize_t n = ::send(pupil.fd, pupil.login.data() + pupil.sent, pupil.login.size() - pupil.sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        pupil.sent += static_cast<std::size_t>(n);
    }
}

// True once the whole reply block has arrived.
bool readReply(Pupil& pupil)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(pupil.fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        pupil.received.append(buffer, static_cast<std::size_t>(n));
    }
    if (pupil.received.size() < 4)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(pupil.received.data());
    const std::size_t length = (std::size_t(b[0]) << 24) | (std::size_t(b[1]) << 16) | (std::size_t(b[2]) << 8) | b[3];
    return pupil.received.size() >= 4 + length;
}

struct Result {
    int count = 0;
    int signedIn = 0;
    double allSignedInSeconds = 0;
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
    double cpuMsPerLogin = 0;
    double pingCpuPercent = 0;
    double kibPerPc = 0;
};

Result runPupils(int count, quint16 port, pid_t master, int pingSeconds, int spreadMs)
{
    Result result;
    result.count = count;
    std::vector<Pupil> pupils(static_cast<std::size_t>(count));
    const int epoll = ::epoll_create1(0);
    const long rssBefore = residentKiB(master);
    const double cpuBefore = cpuSeconds(master);
    std::vector<double> latencies;
    latencies.reserve(pupils.size());

    const Clock::time_point start = Clock::now();
    int connected = 0;
    const auto connectDue = [&] {
        const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        while (connected < count
            && (spreadMs == 0 || static_cast<long long>(connected) * spreadMs * 1000 / count <= elapsedUs)) {
            Pupil& pupil = pupils[static_cast<std::size_t>(connected)];
            pupil.login = "LOGIN,\"PC " + std::to_string(connected) + "\"," + clientIdent(connected)
                + ",\"Raum 1\",\"schueler\"\r\n";
            if (!connectPupil(pupil, connected, pupilAddresses(count), port, epoll))
                std::fprintf(stderr, "pupil %d: cannot connect: %s\n", connected, std::strerror(errno));
            ++connected;
        }
    };
    std::vector<epoll_event> events(1024);
    const Clock::time_point deadline = start + std::chrono::seconds(60) + std::chrono::milliseconds(spreadMs);
    while (result.signedIn < count && Clock::now() < deadline) {
        connectDue();
        const int ready = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), connected < count ? 1 : 100);
        for (int e = 0; e < ready; ++e) {
            Pupil& pupil = pupils[events[static_cast<std::size_t>(e)].data.u32];
            if (!pupil.connected && (events[static_cast<std::size_t>(e)].events & EPOLLOUT)) {
                pupil.connected = true;
                pupil.loginSent = Clock::now();
                sendPending(pupil);
                epoll_event in{};
                in.events = EPOLLIN;
                in.data.u32 = events[static_cast<std::size_t>(e)].data.u32;
                ::epoll_ctl(epoll, EPOLL_CTL_MOD, pupil.fd, &in);
            }
            if (!pupil.signedIn && (events[static_cast<std::size_t>(e)].events & EPOLLIN) && readReply(pupil)) {
                pupil.signedIn = true;
                ++result.signedIn;
                latencies.push_back(secondsSince(pupil.loginSent) * 1000.0);
            }
        }
    }
    result.allSignedInSeconds = secondsSince(start);
    result.cpuMsPerLogin = (cpuSeconds(master) - cpuBefore) * 1000.0 / std::max(result.signedIn, 1);
    result.p50Ms = percentile(latencies, 0.50);
    result.p99Ms = percentile(latencies, 0.99);
    result.maxMs = percentile(latencies, 1.0);
    result.kibPerPc = static_cast<double>(residentKiB(master) - rssBefore) / std::max(result.signedIn, 1);

    // Steady state: every PC sends PING every 5 s, spread evenly over the interval.
    const Clock::time_point pingStart = Clock::now();
    for (int i = 0; i < count; ++i)
        pupils[static_cast<std::size_t>(i)].nextPing =
            pingStart + std::chrono::microseconds(static_cast<long long>(i) * PingIntervalSeconds * 1000000 / count);
    const double pingCpuBefore = cpuSeconds(master);
    const Clock::time_point pingEnd = pingStart + std::chrono::seconds(pingSeconds);
    while (Clock::now() < pingEnd) {
        const Clock::time_point now = Clock::now();
        for (Pupil& pupil : pupils) {
            if (pupil.signedIn && now >= pupil.nextPing) {
                ::send(pupil.fd, "PING\r\n", 6, MSG_NOSIGNAL);
                pupil.nextPing += std::chrono::seconds(PingIntervalSeconds);
            }
        }
        ::usleep(2000);
    }
    result.pingCpuPercent = (cpuSeconds(master) - pingCpuBefore) / secondsSince(pingStart) * 100.0;

    for (Pupil& pupil : pupils)
        if (pupil.fd >= 0)
            ::close(pupil.fd);
    ::close(epoll);
    return result;
}

Result runOnce(const Options& options, int count, quint16 port, bool reference)
{
    int ready[2], stop[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        ::_exit(runMaster(options, count, port, ready[1], stop[0], reference));
    }
    ::close(ready[1]);
    ::close(stop[0]);
    char byte = 0;
    Result result;
    if (::read(ready[0], &byte, 1) == 1)
        result = runPupils(count, port, child, options.pingSeconds, options.spreadMs);
    else
        std::fprintf(stderr, "the master did not start\n");
    ::close(stop[1]); // the master quits when its end of the pipe sees the close
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--spread-ms" && i + 1 < argc) {
            options.spreadMs = std::stoi(argv[++i]);
        } else if (arg == "--ping-seconds" && i + 1 < argc) {
            options.pingSeconds = std::stoi(argv[++i]);
        } else if (arg == "--postgres" && i + 3 < argc) {
            options.postgres = true;
            options.pgHost = argv[++i];
            options.pgPort = argv[++i];
            options.pgUser = argv[++i];
        } else if (std::isdigit(static_cast<unsigned char>(arg[0]))) {
            options.counts.push_back(std::stoi(arg));
        } else {
            std::fprintf(stderr, "usage: %s [--spread-ms MS] [--ping-seconds S] [--postgres HOST PORT USER] [N ...]\n", argv[0]);
            return 2;
        }
    }
    if (options.counts.empty())
        options.counts = {100, 1000, 5000};
    raiseOpenFileLimit();
    ::signal(SIGPIPE, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);

    const quint16 port = static_cast<quint16>(46500 + ::getpid() % 100);
    std::printf("engine %s, connects %s, PING phase %d s, file limit %llu\n", options.postgres ? "PostgreSQL" : "SQLite",
        options.spreadMs ? ("spread over " + std::to_string(options.spreadMs) + " ms").c_str() : "all at once",
        options.pingSeconds, static_cast<unsigned long long>(limit.rlim_cur));
    std::printf("%6s %9s %14s %9s %9s %9s %12s %10s %10s\n", "PCs", "signed in", "all in (s)", "p50 (ms)", "p99 (ms)",
        "max (ms)", "CPU/LOGIN ms", "PING CPU %", "KiB per PC");
    for (const int count : options.counts) {
        if (static_cast<rlim_t>(count) + 64 > limit.rlim_cur) {
            std::printf("%6d skipped: the file limit %llu is too low\n", count, static_cast<unsigned long long>(limit.rlim_cur));
            continue;
        }
        // The reference first, then the master, on the same machine in the same run.
        const Result trivial = runOnce(options, count, port, true);
        const Result r = runOnce(options, count, port, false);
        std::printf("%6d %9d %14.3f %9.2f %9.2f %9.2f %12.3f %10.3f %10.1f\n", r.count, r.signedIn, r.allSignedInSeconds,
            r.p50Ms, r.p99Ms, r.maxMs, r.cpuMsPerLogin, r.pingCpuPercent, r.kibPerPc);
        std::printf("%6s %9d %14.3f %9.2f %9.2f %9.2f   reference server; the master took %.2f times its time\n", "",
            trivial.signedIn, trivial.allSignedInSeconds, trivial.p50Ms, trivial.p99Ms, trivial.maxMs,
            r.allSignedInSeconds / std::max(trivial.allSignedInSeconds, 1e-9));
        std::fflush(stdout);
    }
    return 0;
}
