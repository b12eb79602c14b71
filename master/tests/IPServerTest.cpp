// The command server on real loopback sockets: line framing, exact keyword dispatch, the
// connection counter, dropped connections, keepalive and reply blocks.
#include "master/core/net/IPServer.h"
#include "master/core/net/KeepAlive.h"
#include "master/tests/support/RawClient.h"
#include "master/tests/support/TestPorts.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::net;
using varnel::master::test::RawClient;

namespace {

const quint16 ServerPort = varnel::master::test::portOfThisProcess(46000);

const std::vector<std::string> Keywords = {
    "GetGroups", "Register", "LOGIN", "SECURE", "LOGOUT", "WorkRegApp", "ReadyRegApp", "LESSON", "WORKRESULT"};

struct Dispatched {
    std::string keyword;
    std::string line;
    QString peer;
};

} // namespace

class IPServerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsLinesByTheFramingRules_data();
    void readsLinesByTheFramingRules();
    void linesSplitAcrossSegmentsAreJoined();
    void dispatchesOnFieldZeroOnly_data();
    void dispatchesOnFieldZeroOnly();
    void countsOpenConnections();
    void reportsDroppedConnectionsWithTheirAddress();
    void acceptedConnectionsHaveKeepalive();
    void repliesGoBackAsBlocksOnTheRequestsConnection();
    void aFailingHandlerEndsOnlyItsRequest();
    void aPeerThatReadsNoRepliesIsCutOff();
    void runningOutOfDescriptorsPausesAccepting();

private:
    std::unique_ptr<IPServer> server;
    CommandDispatcher dispatcher;
    std::vector<Dispatched> dispatched;
    std::vector<QString> dropped;
    std::function<void(const CommandRequest&)> onRequest;
};

void IPServerTest::init()
{
    dispatched.clear();
    dropped.clear();
    onRequest = {};
    dispatcher = CommandDispatcher();
    for (const std::string& keyword : Keywords)
        dispatcher.add(keyword, [this, keyword](const CommandRequest& request) {
            dispatched.push_back({keyword, request.line, request.peerAddress});
            if (onRequest)
                onRequest(request);
        });
    server = std::make_unique<IPServer>(dispatcher);
    server->setDropHandler([this](CommandConnection& connection) { dropped.push_back(connection.peerAddress()); });
    QVERIFY2(server->listen(QHostAddress::Any, ServerPort), qPrintable(server->errorString()));
}

void IPServerTest::cleanup()
{
    server.reset();
}

void IPServerTest::readsLinesByTheFramingRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("staysOpen");

    // Every row is followed by the line "LOGIN,end", so a connection that stays open also shows
    // that reading goes on after the row's bytes.
    const QByteArray head = "LOGIN,";
    const auto padded = [&](int length) { return head + QByteArray(length - head.size(), 'x'); };
    const QByteArray end = "LOGIN,end";
    QTest::newRow("16383 characters and CR LF") << padded(16383) + "\r\n" << QByteArrayList{padded(16383), end} << true;
    QTest::newRow("16384 characters and CR LF") << padded(16384) + "\r\n" << QByteArrayList{} << false;
    QTest::newRow("16384 characters and bare LF") << padded(16384) + "\n" << QByteArrayList{padded(16384), end} << true;
    QTest::newRow("16385 bytes without LF") << padded(16385) << QByteArrayList{} << false;
    QTest::newRow("bare LF") << QByteArray("LOGIN,a\n") << QByteArrayList{"LOGIN,a", end} << true;
    QTest::newRow("CR CR LF keeps one CR") << QByteArray("LOGIN,a\r\r\n") << QByteArrayList{"LOGIN,a\r", end} << true;
    QTest::newRow("two lines in one segment")
        << QByteArray("LOGIN,a\r\nLESSON,b\r\n") << QByteArrayList{"LOGIN,a", "LESSON,b", end} << true;
    QTest::newRow("unfinished line waits for its LF")
        << QByteArray("LOGIN,a\r\nLOGIN,b") << QByteArrayList{"LOGIN,a", "LOGIN,b" + end} << true;
    QTest::newRow("lines after an over-long one are not read")
        << padded(16385) + "\nLOGIN,b\r\n" << QByteArrayList{} << false;
}

void IPServerTest::readsLinesByTheFramingRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, staysOpen);

    RawClient client(QStringLiteral("127.0.0.2"), ServerPort);
    QVERIFY(client.connected());
    client.send(bytes.toStdString());
    client.sendLine("LOGIN,end");

    if (staysOpen) {
        QTRY_COMPARE(dispatched.size(), static_cast<std::size_t>(lines.size()));
    } else {
        QVERIFY(client.waitClosed());
        QTRY_COMPARE(dropped.size(), std::size_t(1));
    }
    QByteArrayList seen;
    for (const Dispatched& d : dispatched)
        seen.append(QByteArray::fromStdString(d.line));
    QCOMPARE(seen, lines);
}

void IPServerTest::linesSplitAcrossSegmentsAreJoined()
{
    RawClient client(QStringLiteral("127.0.0.3"), ServerPort);
    QVERIFY(client.connected());
    const std::string line = "SECURE,\"admin\",\"geheim\"\r\n";
    for (const char byte : line) {
        client.send(std::string(1, byte));
        QTest::qWait(1);
    }
    QTRY_COMPARE(dispatched.size(), std::size_t(1));
    QCOMPARE(dispatched[0].line, std::string("SECURE,\"admin\",\"geheim\""));
    QCOMPARE(dispatched[0].peer, QStringLiteral("127.0.0.3"));
}

void IPServerTest::dispatchesOnFieldZeroOnly_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("keyword"); // empty: dropped

    const QString id = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    QTest::newRow("room sign holding LESSON")
        << QStringLiteral("LOGIN,\"PC 1\",%1,\"LESSON-Raum\",\"schueler\"").arg(id) << "LOGIN";
    QTest::newRow("client sign holding LOGIN") << QStringLiteral("Register,%1,\"LOGIN-PC\",\"Raum\"").arg(id) << "Register";
    QTest::newRow("password holding LOGIN") << QStringLiteral("SECURE,\"admin\",\"myLOGINpw\"") << "SECURE";
    QTest::newRow("user name holding LOGOUT")
        << QStringLiteral("LOGIN,\"PC 1\",%1,\"Raum\",\"LOGOUT\"").arg(id) << "LOGIN";
    QTest::newRow("WORKRESULT is not LESSON")
        << QStringLiteral("WORKRESULT,\"7a\",\"Muster\",\"Max\",%1\",\"PC 1\"").arg(id) << "WORKRESULT";
    QTest::newRow("LESSON") << QStringLiteral("LESSON,\"7a\",\"Muster\",\"Max\",%1\",\"PC 1\"").arg(id) << "LESSON";
    QTest::newRow("WorkRegApp") << QStringLiteral("WorkRegApp,Raum1,PC1") << "WorkRegApp";
    QTest::newRow("ReadyRegApp") << QStringLiteral("ReadyRegApp") << "ReadyRegApp";
    QTest::newRow("GetGroups") << QStringLiteral("GetGroups") << "GetGroups";
    QTest::newRow("LOGOUT") << QStringLiteral("LOGOUT") << "LOGOUT";
    QTest::newRow("PING") << QStringLiteral("PING") << "";
    QTest::newRow("lower case") << QStringLiteral("login,\"PC\",%1").arg(id) << "";
    QTest::newRow("keyword with a tail") << QStringLiteral("LOGINX,\"PC\"") << "";
    QTest::newRow("keyword inside field 0") << QStringLiteral("XLOGIN") << "";
    QTest::newRow("empty line") << QString() << "";
    QTest::newRow("leading blanks are skipped") << QStringLiteral("  LOGIN,\"PC\"") << "LOGIN";
    QTest::newRow("quoted keyword") << QStringLiteral("\"LOGOUT\"") << "LOGOUT";
    QTest::newRow("blank ends the keyword") << QStringLiteral("LOGOUT now") << "LOGOUT";
    QTest::newRow("GetGroups with a tail") << QStringLiteral("GetGroupsLOGIN") << "";
}

void IPServerTest::dispatchesOnFieldZeroOnly()
{
    QFETCH(QString, line);
    QFETCH(QString, keyword);

    RawClient client(QStringLiteral("127.0.0.4"), ServerPort);
    QVERIFY(client.connected());
    client.sendLine(line.toStdString());
    client.sendLine("ReadyRegApp"); // a marker: every line before it has been dispatched
    QTRY_VERIFY(!dispatched.empty() && dispatched.back().line == "ReadyRegApp");
    dispatched.pop_back();
    if (keyword.isEmpty()) {
        QVERIFY(dispatched.empty());
    } else {
        QCOMPARE(dispatched.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(dispatched[0].keyword), keyword);
        QCOMPARE(QString::fromStdString(dispatched[0].line), line);
    }
}

void IPServerTest::countsOpenConnections()
{
    QSignalSpy counts(server.get(), &IPServer::connectionCountChanged);
    auto first = std::make_unique<RawClient>(QStringLiteral("127.0.0.5"), ServerPort);
    RawClient second(QStringLiteral("127.0.0.6"), ServerPort);
    RawClient third(QStringLiteral("127.0.0.6"), ServerPort);
    QTRY_COMPARE(server->connectionCount(), 3);
    QCOMPARE(server->connectionsFrom(QStringLiteral("127.0.0.6")).size(), 2);
    first->close();
    QTRY_COMPARE(server->connectionCount(), 2);
    QCOMPARE(counts.last().at(0).toInt(), 2);
    server->close();
    QCOMPARE(server->connectionCount(), 0);
    QCOMPARE(counts.last().at(0).toInt(), 0);
}

void IPServerTest::reportsDroppedConnectionsWithTheirAddress()
{
    QList<CommandConnection*> othersAtDrop;
    server->setDropHandler([&](CommandConnection& connection) {
        dropped.push_back(connection.peerAddress());
        othersAtDrop = server->connectionsFrom(connection.peerAddress());
    });
    RawClient older(QStringLiteral("127.0.0.7"), ServerPort);
    RawClient newer(QStringLiteral("127.0.0.7"), ServerPort);
    QTRY_COMPARE(server->connectionCount(), 2);

    older.abort(); // a reset, as from a crashed PC
    QTRY_COMPARE(dropped.size(), std::size_t(1));
    QCOMPARE(dropped[0], QStringLiteral("127.0.0.7"));
    // The dropped connection has left the list before the handler runs; the newer one is there.
    QCOMPARE(othersAtDrop.size(), 1);
    QVERIFY(othersAtDrop[0]->isOpen());

    newer.sendLine("LOGOUT");
    newer.close(); // LOGOUT line, then the close: both reach the server
    QTRY_COMPARE(dropped.size(), std::size_t(2));
    QCOMPARE(dispatched.size(), std::size_t(1));
    QCOMPARE(dispatched[0].keyword, std::string("LOGOUT"));
}

void IPServerTest::acceptedConnectionsHaveKeepalive()
{
    RawClient client(QStringLiteral("127.0.0.8"), ServerPort);
    QTRY_COMPARE(server->connectionCount(), 1);
    const QList<CommandConnection*> connections = server->connectionsFrom(QStringLiteral("127.0.0.8"));
    QCOMPARE(connections.size(), 1);
    const int fd = static_cast<int>(connections[0]->socketDescriptor());
    int on = 0, idle = 0;
    socklen_t length = sizeof on;
    QCOMPARE(::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &length), 0);
    length = sizeof idle;
    QCOMPARE(::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length), 0);
    QCOMPARE(on, 1);
    QCOMPARE(idle, KeepAliveTimes{}.idleSeconds);
}

void IPServerTest::repliesGoBackAsBlocksOnTheRequestsConnection()
{
    std::vector<CommandRequest> kept;
    onRequest = [&](const CommandRequest& request) {
        TreeList reply;
        reply.addRow(request.field(1));
        reply.addRow(" ");
        QVERIFY(request.sendReply(reply));
        kept.push_back(request);
    };
    RawClient a(QStringLiteral("127.0.0.9"), ServerPort);
    RawClient b(QStringLiteral("127.0.0.10"), ServerPort);
    a.sendLine("GetGroups,alpha");
    b.sendLine("GetGroups,\"beta, gamma\"");
    QCOMPARE(b.readReplyRows(), (QStringList{"beta, gamma", " "}));
    QCOMPARE(a.readReplyRows(), (QStringList{"alpha", " "}));
    QVERIFY(a.staysSilent());

    // A reply to a connection that has gone is dropped quietly.
    a.abort();
    QTRY_COMPARE(dropped.size(), std::size_t(1));
    TreeList late;
    late.addRow("late");
    QVERIFY(!kept[0].sendReply(late));
}

void IPServerTest::aFailingHandlerEndsOnlyItsRequest()
{
    onRequest = [](const CommandRequest& request) {
        if (request.field(1) == "boom")
            throw std::runtime_error("handler failed");
    };
    RawClient client(QStringLiteral("127.0.0.11"), ServerPort);
    client.sendLine("LOGIN,boom");
    client.sendLine("LOGIN,fine");
    QTRY_COMPARE(dispatched.size(), std::size_t(2));
    QVERIFY(client.connected());
    QCOMPARE(server->connectionCount(), 1);
}

void IPServerTest::aPeerThatReadsNoRepliesIsCutOff()
{
    const std::string big(1024 * 1024, 'r');
    onRequest = [&](const CommandRequest& request) {
        TreeList reply;
        reply.addRow(big);
        request.sendReply(reply);
    };
    RawClient client(QStringLiteral("127.0.0.12"), ServerPort);
    client.raw().setReadBufferSize(1); // the peer's side stops taking bytes
    for (int i = 0; i < 64 && dropped.empty(); ++i) {
        client.sendLine("GetGroups");
        QTest::qWait(5);
    }
    QTRY_COMPARE(dropped.size(), std::size_t(1));
    QCOMPARE(server->connectionCount(), 0);
}

void IPServerTest::runningOutOfDescriptorsPausesAccepting()
{
    // Peers whose connections wait in the listen queue while the program has no descriptor left.
    constexpr int Peers = 5;
    std::vector<int> peers;
    for (int i = 0; i < Peers; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in master{};
        master.sin_family = AF_INET;
        master.sin_port = htons(ServerPort);
        master.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&master), sizeof master), 0);
        peers.push_back(fd);
    }
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    rlimit tight = original;
    tight.rlim_cur = static_cast<rlim_t>(*std::max_element(peers.begin(), peers.end()) + 1);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    QTest::qWait(500);
    ::getrusage(RUSAGE_SELF, &after);
    ::setrlimit(RLIMIT_NOFILE, &original);
    const auto cpuMs = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    };
    // Without the pause the event loop would spin on the waiting peers for the whole half second.
    QVERIFY2(cpuMs(after) - cpuMs(before) < 200, qPrintable(QString::number(cpuMs(after) - cpuMs(before))));

    QTRY_COMPARE(server->connectionCount(), Peers); // accepting resumes
    for (const int fd : peers)
        ::close(fd);
    QTRY_COMPARE(server->connectionCount(), 0);
}

QTEST_GUILESS_MAIN(IPServerTest)
#include "IPServerTest.moc"
