// The master under attack from pupil PCs, on real loopback sockets against the real command server
// and stream intake: a SECURE burst, a line flood, thousands of idle connections and trickled
// pictures. Another PC's GetGroups is answered while the attack is still being worked off, and the
// intake's memory stays within its budget. (How fast the answer comes is a benchmark's matter.)
#include "master/core/net/ImageServer.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/core/server/SecureSignIn.h"
#include "master/core/server/SignInThrottle.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/PlainSocket.h"
#include "master/tests/support/RawClient.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"
#include "platform/ProcessLimits.h"

#include "common/ByteOrder.h"
#include "common/PasswordHash.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::MasterFixture;
using varnel::master::test::PlainSocket;
using varnel::master::test::RawClient;
using std::chrono::milliseconds;

namespace {

const quint16 CommandPort = varnel::master::test::portOfThisProcess(46600);
const quint16 ImagePort = varnel::master::test::portOfThisProcess(46700);
const quint16 HostPort = varnel::master::test::portOfThisProcess(46900);

QString pc(int block, int number)
{
    return QStringLiteral("127.0.%1.%2").arg(block).arg(number);
}

// Whether another PC's GetGroups is answered (the deadline only ends a test that hangs).
bool answered(RawClient& client)
{
    client.sendLine("GetGroups");
    return !client.readReplyRows(30000).isEmpty();
}

std::string blockHead(qint32 size)
{
    std::string head;
    appendBigEndian32(head, size);
    return head;
}

// (ms after the start, bytes) of a transfer.
using Arrivals = QList<QPair<int, int>>;

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

class HostilePeersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secureBurstLeavesTheConsoleAnswering();
    void repliesKeepTheOrderOfTheirLines();
    void anUnknownNameCostsTheSameHashing();
    void throttleDelaysThenRefuses_data();
    void throttleDelaysThenRefuses();
    void repeatedFailuresAreRefusedAndLoggedOnce();
    void aLineFloodIsCutAndStarvesNobody();
    void idleConnectionsCostTheOthersNothing();
    void oneAddressHoldsOnlyItsShareOfConnections();
    void aPeerThatReadsNoReplyIsClosed();
    void nonReadingConnectionsHoldOnlyTheirAddressesShare();
    void trickledPicturesStayWithinTheMemoryBudget();
    void aTrickleDoesNotKeepItsConnection();
    void aStalledPictureIsGivenUpAndItsMemoryFreed();
    void aHogKeepsNoOtherPcsPicturesOut();
    void theRateIsMeasuredOverASlidingWindow_data();
    void theRateIsMeasuredOverASlidingWindow();
    void aConnectAndCloseFloodWritesOneLogLine();

private:
    RawClient& connect(const QString& address);
    // Rooms whose names make every GetGroups reply about a quarter of a mebibyte.
    void seedLargeGroupsReply();
    // Connections from `address` that each ask for `lines` GetGroups replies and never read them.
    std::vector<std::unique_ptr<PlainSocket>> nonReaders(const QString& address, int connections, int lines);

    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<MasterCommandServer> server;
    std::vector<std::unique_ptr<RawClient>> clients;
};

void HostilePeersTest::initTestCase()
{
    raiseOpenFileLimit(); // 2,000 connections hold both their ends in this process
}

void HostilePeersTest::init()
{
    fixture = std::make_unique<MasterFixture>(nullptr);
    QVERIFY(fixture->main.CreateAdministrator(QStringLiteral("ADMIN"), QStringLiteral("GEHEIM")));
    server = std::make_unique<MasterCommandServer>(fixture->main);
    server->listen(CommandPort, QHostAddress(QStringLiteral("127.0.0.1")));
}

void HostilePeersTest::cleanup()
{
    clients.clear();
    server.reset();
    fixture.reset();
}

RawClient& HostilePeersTest::connect(const QString& address)
{
    clients.push_back(std::make_unique<RawClient>(address, CommandPort));
    return *clients.back();
}

void HostilePeersTest::secureBurstLeavesTheConsoleAnswering()
{
    // Eight PCs send SECURE lines as fast as they can, each line a full password hash to check.
    std::vector<RawClient*> attackers;
    for (int i = 1; i <= 8; ++i) {
        attackers.push_back(&connect(pc(1, i)));
        std::string burst;
        for (int n = 0; n < 20; ++n)
            burst += "SECURE,\"ADMIN\",\"FALSCH" + std::to_string(n) + "\"\r\n";
        attackers.back()->send(burst);
    }
    RawClient& other = connect(pc(1, 100));
    for (int round = 0; round < 5; ++round)
        QVERIFY(answered(other));
    // The checks are hashed beside the console, in the order they came: the attacker whose
    // checks came last, behind at least 28 others on two threads, has no answer yet. A console
    // that hashed before it answers would have answered every attacker's first check first.
    QVERIFY(std::any_of(attackers.begin(), attackers.end(), [](RawClient* a) { return a->bytesArrived() == 0; }));
    // Each attacker has its few checks answered; the lines past the per-address bound at once.
    for (RawClient* attacker : attackers)
        QCOMPARE(attacker->readReplyRows(30000), QStringList{"UNAUTHORISIERT"});
}

void HostilePeersTest::repliesKeepTheOrderOfTheirLines()
{
    RawClient& client = connect(pc(1, 20));
    client.send("SECURE,\"ADMIN\",\"GEHEIM\"\r\nGetGroups\r\nSECURE,\"ADMIN\",\"X\"\r\nGetGroups\r\n");
    QCOMPARE(client.readReplyRows(), QStringList{"OK"});
    QCOMPARE(client.readReplyRows(), QStringList{"NO GROUPS FOUND"});
    QCOMPARE(client.readReplyRows(), QStringList{"UNAUTHORISIERT"});
    QCOMPARE(client.readReplyRows(), QStringList{"NO GROUPS FOUND"});
}

void HostilePeersTest::anUnknownNameCostsTheSameHashing()
{
    // One hash of the stored strength, on this machine, now: the fastest of three, so a busy
    // moment of the machine does not make it seem long.
    const std::string stored = hashPassword("X");
    QElapsedTimer clock;
    qint64 hashMs = 0;
    for (int i = 0; i < 3; ++i) {
        clock.restart();
        verifyPassword("Y", stored);
        hashMs = i == 0 ? clock.elapsed() : std::min(hashMs, clock.elapsed());
    }

    RawClient& client = connect(pc(1, 21));
    for (const char* line : {"SECURE,\"NIEMAND\",\"X\"", "SECURE,\"ADMIN\",\"X\""}) {
        clock.restart();
        client.sendLine(line);
        QCOMPARE(client.readReplyRows(), QStringList{"UNAUTHORISIERT"});
        QVERIFY2(clock.elapsed() * 3 >= hashMs, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(clock.elapsed()).arg(hashMs)));
    }
}

void HostilePeersTest::throttleDelaysThenRefuses_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("first tries answered at once") << 3 << 0 << false << 0;
    QTest::newRow("then 250 ms") << 4 << 0 << false << 250;
    QTest::newRow("doubling") << 6 << 0 << false << 1000;
    QTest::newRow("up to 4 s") << 9 << 0 << false << 4000;
    QTest::newRow("refused after ten") << 10 << 0 << true << 0;
    QTest::newRow("still refused") << 10 << 299 << true << 0;
    QTest::newRow("tries again after the refusal") << 10 << 301 << false << 0;
    QTest::newRow("forgotten after a quiet spell") << 8 << 901 << false << 0;
}

void HostilePeersTest::throttleDelaysThenRefuses()
{
    QFETCH(int, failures);
    QFETCH(int, secondsLater);
    QFETCH(bool, refused);
    QFETCH(int, delayMs);
    SignInThrottle throttle;
    const auto start = SignInThrottle::Clock::now();
    int refusals = 0;
    for (int i = 0; i < failures; ++i)
        refusals += throttle.failed(QStringLiteral("127.0.1.30"), start) ? 1 : 0;
    QCOMPARE(refusals, failures >= 10 ? 1 : 0);
    const SignInThrottle::Decision decision =
        throttle.decide(QStringLiteral("127.0.1.30"), start + std::chrono::seconds(secondsLater));
    QCOMPARE(decision.refused, refused);
    QCOMPARE(decision.delay.count(), delayMs);
    QVERIFY(!throttle.decide(QStringLiteral("127.0.1.31"), start).refused); // other addresses go on
}

void HostilePeersTest::repeatedFailuresAreRefusedAndLoggedOnce()
{
    const std::vector<db::TUsers::StoredPassword> account = {{QStringLiteral("{A}"), QString::fromStdString(hashPassword("RICHTIG", 1000))}};
    SignInThrottle::Rules rules;
    rules.failuresWithoutDelay = 1;
    rules.firstDelay = milliseconds(40);
    rules.failuresBeforeRefusal = 4;
    SecureSignIn secure([&](const QString&) { return account; }, rules);
    QStringList answers;
    const auto check = [&](const QString& address, const char* password) {
        const int before = answers.size();
        secure.check(address, QStringLiteral("ADMIN"), QString::fromLatin1(password),
            [&, address](bool ok) { answers << address + (ok ? " OK" : " no"); });
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), before + 1, 30000);
    };
    static int refusalWarnings = 0;
    refusalWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QStringLiteral("too many failed sign-ins from")))
            ++refusalWarnings;
    });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 4; ++i)
        check(QStringLiteral("127.0.1.40"), "FALSCH");
    QVERIFY(clock.elapsed() >= 40 + 80); // the third and fourth failure waited
    // Refused now, also with the right password, and without a second warning; others go on.
    check(QStringLiteral("127.0.1.40"), "RICHTIG");
    check(QStringLiteral("127.0.1.40"), "FALSCH");
    check(QStringLiteral("127.0.1.41"), "RICHTIG");
    qInstallMessageHandler(previous);
    QCOMPARE(answers.mid(4), (QStringList{"127.0.1.40 no", "127.0.1.40 no", "127.0.1.41 OK"}));
    QCOMPARE(refusalWarnings, 1);
}

void HostilePeersTest::aLineFloodIsCutAndStarvesNobody()
{
    RawClient& flooder = connect(pc(1, 50));
    RawClient& other = connect(pc(1, 51));
    QTRY_COMPARE(server->connectionCount(), 2);
    QVERIFY(answered(flooder));
    const qint64 replySize = flooder.bytesArrived();
    // Lines just under the bound are served a share per turn: the other PC, whose line comes
    // after them, is answered while most of them still wait.
    const qint64 floodLines = qint64(net::CommandConnection::MaxWaitingLines) - 10;
    std::string lines;
    for (qint64 i = 0; i < floodLines; ++i)
        lines += "GetGroups\r\n";
    flooder.send(lines);
    QVERIFY(answered(other));
    const qint64 floodAnswered = flooder.bytesArrived() / replySize - 1;
    QVERIFY2(floodAnswered < floodLines / 2, qPrintable(QString::number(floodAnswered)));
    // A flood past the bound ends the flooder's connection.
    const std::string flood(4 * 1024 * 1024, 'x');
    for (std::size_t at = 0; at < flood.size() && flooder.connected(); at += 64 * 1024) {
        std::string chunk;
        for (int i = 0; i < 6000; ++i)
            chunk += "PING\r\n";
        flooder.send(chunk);
        QVERIFY(answered(other));
    }
    QTRY_COMPARE(server->connectionCount(), 1);
    QVERIFY(other.connected());
}

void HostilePeersTest::idleConnectionsCostTheOthersNothing()
{
    // 2,000 connections that say nothing, from 40 addresses.
    std::vector<std::unique_ptr<PlainSocket>> idle;
    for (int i = 0; i < 2000; ++i) {
        idle.push_back(std::make_unique<PlainSocket>(pc(2, 1 + i % 40), CommandPort));
        QVERIFY(idle.back()->connected);
    }
    QTRY_COMPARE_WITH_TIMEOUT(server->connectionCount(), 2000, 20000);
    RawClient& other = connect(pc(1, 60));
    for (int round = 0; round < 5; ++round)
        QVERIFY(answered(other));
}

void HostilePeersTest::oneAddressHoldsOnlyItsShareOfConnections()
{
    std::vector<std::unique_ptr<PlainSocket>> held;
    for (int i = 0; i < net::IPServer::DefaultMaxConnectionsPerAddress + 20; ++i)
        held.push_back(std::make_unique<PlainSocket>(pc(1, 70), CommandPort));
    // The connections past the share are closed; then the share is all that is held.
    const auto closed = [&] {
        return std::count_if(held.begin(), held.end(), [](const auto& socket) { return socket->closedByMaster(); });
    };
    QTRY_COMPARE_WITH_TIMEOUT(closed(), 20, 30000);
    QCOMPARE(server->ipServer().connectionsFrom(pc(1, 70)).size(), net::IPServer::DefaultMaxConnectionsPerAddress);
    // Another PC still gets in and is answered.
    RawClient& other = connect(pc(1, 71));
    QVERIFY(answered(other));
}

void HostilePeersTest::seedLargeGroupsReply()
{
    for (int i = 0; i < 100; ++i)
        test::seed::programTree(fixture->db(), QStringLiteral("%1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(2500, u'r'));
}

std::vector<std::unique_ptr<PlainSocket>> HostilePeersTest::nonReaders(const QString& address, int connections, int lines)
{
    std::string asked;
    for (int i = 0; i < lines; ++i)
        asked += "GetGroups\r\n";
    std::vector<std::unique_ptr<PlainSocket>> sockets;
    for (int i = 0; i < connections; ++i) {
        sockets.push_back(std::make_unique<PlainSocket>(address, CommandPort, 4096));
        std::size_t sent = 0;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(sockets.back()->push(asked, sent) && sent == asked.size(), 30000); }();
    }
    return sockets;
}

void HostilePeersTest::aPeerThatReadsNoReplyIsClosed()
{
    seedLargeGroupsReply();
    net::ReplyLimits limits;
    limits.reading = {milliseconds(500), 16 * 1024};
    server->ipServer().setReplyLimits(limits);
    // About 12 MB of replies, within both bounds: only the time the peer takes can end it.
    const auto silent = nonReaders(pc(5, 1), 1, 48);
    QTRY_VERIFY_WITH_TIMEOUT(server->ipServer().unsentReplyBytesFrom(pc(5, 1)) > 0, 30000);
    // (The peer itself sees the end only once it reads what is in its way.)
    QTRY_VERIFY_WITH_TIMEOUT(server->ipServer().connectionsFrom(pc(5, 1)).isEmpty(), 30000);
    QCOMPARE(server->ipServer().unsentReplyBytesFrom(pc(5, 1)), std::size_t(0));
    RawClient& other = connect(pc(5, 2));
    QVERIFY(answered(other));
}

void HostilePeersTest::nonReadingConnectionsHoldOnlyTheirAddressesShare()
{
    seedLargeGroupsReply();
    net::ReplyLimits limits;
    limits.perAddress = 8 * 1024 * 1024;
    limits.reading.window = milliseconds(600000); // none is ended for its slowness here
    server->ipServer().setReplyLimits(limits);
    RawClient& other = connect(pc(5, 11));
    // 16 connections that ask for 10 MB each and read nothing: far more than the address's share,
    // and more than the system's socket buffers take.
    const auto silent = nonReaders(pc(5, 10), 16, 40);
    std::size_t mostWaiting = 0;
    const auto waiting = [&] {
        mostWaiting = std::max(mostWaiting, server->ipServer().unsentReplyBytesFrom(pc(5, 10)));
        return mostWaiting;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting() > limits.perAddress / 2, 30000); // the share is reached
    // Another PC is answered while the others' replies wait; the connections that passed the
    // share are ended, and the share is all the others hold.
    QVERIFY(answered(other));
    QVERIFY(answered(other));
    QTRY_VERIFY_WITH_TIMEOUT(waiting() > 0 && server->ipServer().connectionsFrom(pc(5, 10)).size() < 16, 30000);
    QVERIFY2(mostWaiting <= limits.perAddress, qPrintable(QString::number(mostWaiting)));
}

void HostilePeersTest::trickledPicturesStayWithinTheMemoryBudget()
{
    net::ImageServer::Limits limits;
    limits.memoryBudget = 16 * 1024 * 1024;
    int blocks = 0;
    net::ImageServer intake([](const QString&) { return true; }, [&](const QString&, const QByteArray&) { ++blocks; },
        limits);
    QVERIFY(intake.listen(QHostAddress(QStringLiteral("127.0.0.1")), ImagePort));
    const long before = residentKiB();

    // 64 senders (8 addresses) announce the largest block and send 1 MiB of it each: 64 MiB
    // that would be held without a budget.
    const std::string start = blockHead(32 * 1024 * 1024) + std::string(1024 * 1024, 'j');
    std::vector<std::unique_ptr<PlainSocket>> senders;
    std::vector<std::size_t> sent(64, 0);
    for (int i = 0; i < 64; ++i)
        senders.push_back(std::make_unique<PlainSocket>(pc(3, 1 + i % 8), ImagePort));
    std::size_t mostHeld = 0;
    QElapsedTimer clock;
    clock.start();
    // At least 1.5 s of pushing, and on until the budget has been reached however slow the machine.
    while ((clock.elapsed() < 1500 || mostHeld <= limits.memoryBudget / 2) && clock.elapsed() < 60000) {
        for (int i = 0; i < 64; ++i)
            senders[std::size_t(i)]->push(start, sent[std::size_t(i)]);
        QTest::qWait(5);
        mostHeld = std::max(mostHeld, intake.bufferedBytes());
    }
    QVERIFY2(mostHeld <= limits.memoryBudget, qPrintable(QString::number(mostHeld)));
    QVERIFY(mostHeld > limits.memoryBudget / 2); // the budget was really reached
    const long grownKiB = residentKiB() - before;
    QVERIFY2(grownKiB < 48 * 1024, qPrintable(QString::number(grownKiB)));
    QCOMPARE(blocks, 0);

    // A ninth connection from one address is refused.
    QSignalSpy dropped(&intake, &net::ImageServer::dropped);
    senders.clear();
    QTRY_COMPARE(intake.bufferedBytes(), std::size_t(0));
    std::vector<std::unique_ptr<PlainSocket>> same;
    for (int i = 0; i < limits.connectionsPerAddress + 1; ++i)
        same.push_back(std::make_unique<PlainSocket>(pc(3, 20), ImagePort));
    QTRY_VERIFY(intake.openConnections() == limits.connectionsPerAddress);
    QTRY_VERIFY(!dropped.isEmpty());
    QCOMPARE(dropped.last().at(1).toString(), QStringLiteral("too many connections from this address"));
}

void HostilePeersTest::aTrickleDoesNotKeepItsConnection()
{
    net::ImageServer::Limits limits;
    limits.minimumRate = {milliseconds(400), 10 * 1024};
    QList<QByteArray> received;
    net::ImageServer intake([](const QString&) { return true; },
        [&](const QString&, const QByteArray& block) { received.append(block); }, limits);
    QVERIFY(intake.listen(QHostAddress(QStringLiteral("127.0.0.1")), ImagePort));
    QSignalSpy dropped(&intake, &net::ImageServer::dropped);

    // An opening burst of many windows' worth, then one byte every 20 ms: each renews nothing
    // beyond what its bytes earn, and the burst earns nothing once its window is over.
    QTcpSocket trickle;
    trickle.bind(QHostAddress(pc(3, 30)), 0);
    trickle.connectToHost(QStringLiteral("127.0.0.1"), ImagePort);
    QTRY_COMPARE(trickle.state(), QAbstractSocket::ConnectedState);
    trickle.write(QByteArray::fromStdString(blockHead(1024 * 1024)) + QByteArray(64 * 1024, 'b'));
    QElapsedTimer clock;
    clock.start();
    // Dropped, however slowly the bytes go: a trickle whose bytes renewed its time, or kept the
    // burst in the window, would keep the connection for the whole half minute.
    while (trickle.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 30000) {
        trickle.write("t");
        QTest::qWait(20);
    }
    QVERIFY2(trickle.state() != QAbstractSocket::ConnectedState, "the trickle kept its connection");
    QTRY_VERIFY(!dropped.isEmpty());
    QCOMPARE(dropped.last().at(1).toString(), QStringLiteral("too slow"));

    // A block that keeps the rate arrives whole, though it takes longer than the grace time: each
    // part earns 1.6 s, far more than a busy machine may take between two parts.
    QTcpSocket steady;
    steady.bind(QHostAddress(pc(3, 31)), 0);
    steady.connectToHost(QStringLiteral("127.0.0.1"), ImagePort);
    QTRY_COMPARE(steady.state(), QAbstractSocket::ConnectedState);
    steady.write(QByteArray::fromStdString(blockHead(80 * 1024)));
    for (int i = 0; i < 5; ++i) {
        steady.write(QByteArray(16 * 1024, 's'));
        QTest::qWait(120);
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 30000);
    QCOMPARE(received[0].size(), 80 * 1024);
}

void HostilePeersTest::aStalledPictureIsGivenUpAndItsMemoryFreed()
{
    net::ImageServer::Limits limits;
    limits.minimumRate.window = milliseconds(300);
    net::ImageServer intake([](const QString&) { return true; }, [](const QString&, const QByteArray&) {}, limits);
    QVERIFY(intake.listen(QHostAddress(QStringLiteral("127.0.0.1")), ImagePort));
    QSignalSpy dropped(&intake, &net::ImageServer::dropped);

    // The largest picture is announced and all but its last MiB sent fast; then the sender stops
    // and keeps its connection open.
    const std::string sent = blockHead(32 * 1024 * 1024) + std::string(31 * 1024 * 1024, 'p');
    PlainSocket stalled(pc(3, 40), ImagePort);
    std::size_t done = 0;
    while (done < sent.size() && dropped.isEmpty()) {
        QVERIFY(stalled.push(sent, done));
        QTest::qWait(1);
    }
    // What it sent earns it no time: it is given up within the window, not in half an hour.
    QTRY_VERIFY_WITH_TIMEOUT(!dropped.isEmpty(), 30000);
    QCOMPARE(dropped.first().at(1).toString(), QStringLiteral("too slow"));
    QCOMPARE(intake.bufferedBytes(), std::size_t(0));
    QCOMPARE(intake.openConnections(), 0);
}

void HostilePeersTest::aHogKeepsNoOtherPcsPicturesOut()
{
    // The budget holds four of the hog's blocks; the window is so long that no block is given up
    // for its rate while the test runs, so only the sharing of the budget lets the other PC in.
    net::ImageServer::Limits limits;
    limits.blockCap = 1024 * 1024;
    limits.memoryBudget = 4 * limits.blockCap;
    limits.minimumRate.window = milliseconds(600000);
    const QString hogAddress = pc(3, 60);
    const QString honestAddress = pc(3, 61);
    QList<QByteArray> honestPictures;
    net::ImageServer intake([](const QString&) { return true; },
        [&](const QString& address, const QByteArray& block) {
            if (address == honestAddress)
                honestPictures.append(block);
        },
        limits);
    QVERIFY(intake.listen(QHostAddress(QStringLiteral("127.0.0.1")), ImagePort));
    QSignalSpy dropped(&intake, &net::ImageServer::dropped);
    static QStringList intakeWarnings;
    intakeWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.startsWith(QStringLiteral("stream intake:")))
            intakeWarnings << text;
    });

    // Four connections announce the largest block each and send all but 12,000 bytes of it.
    const std::size_t hogBlock = limits.blockCap;
    const std::string hogStart = blockHead(qint32(hogBlock)) + std::string(hogBlock - 12000, 'h');
    std::vector<std::unique_ptr<PlainSocket>> hog;
    std::vector<std::size_t> hogSent(4, 0);
    for (int i = 0; i < 4; ++i)
        hog.push_back(std::make_unique<PlainSocket>(hogAddress, ImagePort));
    const auto pushHog = [&] {
        for (std::size_t i = 0; i < hog.size(); ++i)
            hog[i]->push(hogStart, hogSent[i]);
        return intake.bufferedBytesFrom(hogAddress) == 4 * hogStart.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(pushHog(), 30000);
    QVERIFY(intake.bufferedBytes() + 200 * 1024 > limits.memoryBudget); // no room for a picture

    // Another PC sends its pictures, one connection each, as the agent does: every one is taken.
    const int pictures = 20;
    for (int i = 0; i < pictures; ++i) {
        const std::string picture = blockHead(200 * 1024) + std::string(200 * 1024, char('a' + i));
        PlainSocket honest(honestAddress, ImagePort);
        std::size_t sent = 0;
        QTRY_VERIFY_WITH_TIMEOUT(honest.push(picture, sent) && sent == picture.size(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(honestPictures.size(), i + 1, 30000);
        QCOMPARE(honestPictures.last(), QByteArray(200 * 1024, char('a' + i)));
        // The hog, still trickling, never holds more than the budget leaves beside the picture.
        for (const auto& hogConnection : hog) {
            std::size_t trickled = 0;
            hogConnection->push("h", trickled);
        }
        QVERIFY(intake.bufferedBytes() <= limits.memoryBudget);
    }
    qInstallMessageHandler(previous);
    QVERIFY(!dropped.isEmpty());
    for (const QList<QVariant>& drop : dropped) {
        QCOMPARE(drop.at(0).toString(), hogAddress);
        QCOMPARE(drop.at(1).toString(), QStringLiteral("the intake's memory is needed for another PC's pictures"));
    }
    // Told once, not for every block of the hog's that was dropped.
    QCOMPARE(intakeWarnings.size(), 1);
    QVERIFY2(intakeWarnings[0].contains(hogAddress), qPrintable(intakeWarnings[0]));
}

void HostilePeersTest::theRateIsMeasuredOverASlidingWindow_data()
{
    // Arrivals as (ms after the start, bytes); the window is 1000 ms at 1000 bytes a second.
    QTest::addColumn<Arrivals>("arrivals");
    QTest::addColumn<int>("givenUpAtMs");
    QTest::newRow("nothing comes") << Arrivals{} << 1000;
    QTest::newRow("the rate kept in every window")
        << Arrivals{{250, 400}, {500, 400}, {750, 400}, {1000, 400}, {1250, 400}, {1500, 400}} << 2000;
    QTest::newRow("much at once, then it stalls") << Arrivals{{100, 1000000}} << 1100;
    QTest::newRow("a burst earns nothing after its window") << Arrivals{{0, 5000}, {900, 10}} << 1000;
    QTest::newRow("slower after a while") << Arrivals{{100, 1200}, {1050, 1000}, {1900, 300}} << 2050;
    // A byte every tenth of a second keeps no slice of the window open: the burst leaves it with
    // the slice it came in, and what the trickle brings is far below the rate.
    Arrivals trickle{{0, 1000000}};
    for (int atMs = 100; atMs <= 1000; atMs += 100)
        trickle.append({atMs, 1});
    QTest::newRow("a trickle after a burst") << trickle << 1100;
    Arrivals fastTrickle{{0, 1000000}};
    for (int atMs = 40; atMs <= 1000; atMs += 40)
        fastTrickle.append({atMs, 1});
    QTest::newRow("a faster trickle after a burst") << fastTrickle << 1120;
}

void HostilePeersTest::theRateIsMeasuredOverASlidingWindow()
{
    QFETCH(Arrivals, arrivals);
    QFETCH(int, givenUpAtMs);
    net::MinimumRateClock clock({milliseconds(1000), 1000});
    clock.restartAt(0);
    int now = 0;
    for (const auto& [atMs, bytes] : arrivals) {
        QVERIFY2(clock.msLeftAt(atMs) > 0, qPrintable(QString::number(atMs)));
        clock.arrivedAt(atMs, std::size_t(bytes));
        now = atMs;
    }
    QCOMPARE(now + clock.msLeftAt(now), givenUpAtMs);
    QCOMPARE(clock.msLeftAt(givenUpAtMs), 0);
}

void HostilePeersTest::aConnectAndCloseFloodWritesOneLogLine()
{
    // The command server in a process of its own, its error output as a desktop session keeps it,
    // with the debug lines on.
    QTemporaryDir data;
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("varnel.*.debug=true"));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(COMMAND_SERVER_HOST), {QString::number(HostPort), data.path()});
    QVERIFY(host.waitForReadyRead(30000) && host.readAllStandardOutput().startsWith("ready"));
    host.readAllStandardError(); // what the start wrote

    // A PC opens a connection, asks, hangs up, and again, as fast as it is answered.
    for (int i = 0; i < 400; ++i) {
        RawClient flood(pc(4, 1), HostPort);
        flood.sendLine("GetGroups");
        QCOMPARE(flood.readReplyRows().size(), 1);
    }
    RawClient last(pc(4, 1), HostPort);
    last.sendLine("GetGroups");
    QCOMPARE(last.readReplyRows().size(), 1);
    const QByteArray errors = host.readAllStandardError();
    host.kill();
    host.waitForFinished(10000);
    QVERIFY2(errors.contains("ended"), errors.constData()); // the first end is told
    QVERIFY2(errors.size() < 1024, errors.constData());
}

QTEST_GUILESS_MAIN(HostilePeersTest)
#include "HostilePeersTest.moc"
