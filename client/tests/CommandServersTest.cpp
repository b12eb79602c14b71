// The agent's three servers with a master on loopback: dispatch by the exact keyword, answers on
// the command connection, the sender check, and refused oversized lines and blocks.
#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "common/BlockParser.h"
#include "common/TreeListStream.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace varnel;
using namespace varnel::client;

namespace {

constexpr int BasePort = 44100;

struct Agent {
    explicit Agent(int basePort = BasePort)
        : folder(basePort, true, test::loopbackAddress())
        , settings(folder.path())
    {
        ClientAgentOptions options;
        options.timings.signInIntervalMs = 60 * 60 * 1000; // no sign-in during these tests
        options.restrictionBlockCap = 4096;
        options.lessonBlockCap = 4096;
        options.listenAddress = QHostAddress(test::loopbackAddress());
        agent = std::make_unique<ClientAgent>(settings, options);
        agent->firstActivation();
    }

    test::ClientFolder folder;
    TMainObject settings;
    std::unique_ptr<ClientAgent> agent;
};

// A connection to the agent's port `offset` from `from`.
std::unique_ptr<QTcpSocket> connectTo(int offset, const QString& from = test::loopbackAddress())
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(from), 0);
    socket->connectToHost(QHostAddress(test::loopbackAddress()), static_cast<quint16>(BasePort + offset));
    return socket;
}

void send(QTcpSocket& socket, const std::string& bytes)
{
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string profileBytes(const std::string& firstRow)
{
    TreeList tree;
    tree.addRow(firstRow);
    tree.addRow("Client");
    return TreeListStream::write(tree);
}

} // namespace

class CommandServersTest : public QObject {
    Q_OBJECT
private slots:
    void linesGoToTheHandlerOfTheirExactKeyword();
    void handlerAnswersOnTheCommandConnection();
    void connectionsFromOtherAddressesAreRefused();
    void oversizedLineEndsOnlyItsConnection();
    void restrictionBlockIsParsedStoredAndApplied();
    void badRestrictionBlocksChangeNothing_data();
    void badRestrictionBlocksChangeNothing();
    void lessonBlockReachesItsReader();
    void unknownKeywordCannotBeRegistered();
};

void CommandServersTest::linesGoToTheHandlerOfTheirExactKeyword()
{
    Agent a;
    QVERIFY(a.agent->serversListening());
    std::vector<std::pair<std::string, std::vector<std::string>>> seen;
    std::string destroyPath;
    for (const char* keyword : {"MESSAGE", "GiveScreen", "DESTROY_APPS"}) {
        a.agent->dispatcher().registerHandler(keyword, [&seen, &destroyPath](const CommandRequest& request) {
            seen.emplace_back(request.field(0), request.fields);
            if (request.field(0) == "DESTROY_APPS")
                destroyPath = request.afterFirstComma();
        });
    }
    auto socket = connectTo(1);
    QVERIFY(socket->waitForConnected(2000));
    send(*socket,
         "MESSAGE,\"Lehrer\",\"Bitte GiveScreen und DESTROY_APPS lesen\"\r\n"
         "getregistry\r\n"
         "GETREGISTRY\r\n"
         "XGiveScreen,60\r\n"
         "DESTROY_APPS,/usr/bin/my app,x\r\n"
         "  GiveScreen,80\n");
    QTRY_COMPARE(seen.size(), std::size_t(3));
    QCOMPARE(seen[0].first, std::string("MESSAGE"));
    QCOMPARE(seen[0].second, (std::vector<std::string>{"MESSAGE", "Lehrer", "Bitte GiveScreen und DESTROY_APPS lesen"}));
    QCOMPARE(seen[1].first, std::string("DESTROY_APPS"));
    QCOMPARE(destroyPath, std::string("/usr/bin/my app,x"));
    QCOMPARE(seen[2].second, (std::vector<std::string>{"GiveScreen", "80"}));
    QTest::qWait(50);
    QCOMPARE(seen.size(), std::size_t(3));
}

void CommandServersTest::handlerAnswersOnTheCommandConnection()
{
    Agent a;
    a.agent->dispatcher().registerHandler("GET_RUNNING_APPS", [](const CommandRequest& request) {
        QVERIFY(request.connection.sendBlock("process list"));
    });
    auto socket = connectTo(1);
    QVERIFY(socket->waitForConnected(2000));
    send(*socket, "GET_RUNNING_APPS\r\n");
    BlockParser parser;
    std::optional<std::string> block;
    const auto received = [&] {
        if (!block) {
            parser.feed(socket->readAll().toStdString());
            block = parser.takeBlock();
        }
        return block.has_value();
    };
    QTRY_VERIFY(received());
    QCOMPARE(*block, std::string("process list"));
}

void CommandServersTest::connectionsFromOtherAddressesAreRefused()
{
    Agent a;
    a.folder.writeDataFile("restrict.dat", "old profile");
    bool handled = false;
    a.agent->dispatcher().registerHandler("GiveScreen", [&handled](const CommandRequest&) { handled = true; });
    a.agent->hooks().readLesson = [&handled](std::string) { handled = true; };
    for (int offset : {1, 5, 9}) {
        auto socket = connectTo(offset, QStringLiteral("127.0.0.2"));
        QVERIFY(socket->waitForConnected(2000));
        send(*socket, offset == 1 ? std::string("GiveScreen,60\r\n") : encodeBlock(profileBytes("new")));
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    }
    QTest::qWait(50);
    QVERIFY(!handled);
    QCOMPARE(test::readFile(a.folder.dataFile("restrict.dat")), std::string("old profile"));
    QVERIFY(test::readFile(a.folder.file("execerror.txt")).find("CONNECTION REFUSED - 127.0.0.2") != std::string::npos);
}

void CommandServersTest::oversizedLineEndsOnlyItsConnection()
{
    Agent a;
    int handled = 0;
    a.agent->dispatcher().registerHandler("GiveScreen", [&handled](const CommandRequest&) { ++handled; });
    auto flooding = connectTo(1);
    auto other = connectTo(1);
    QVERIFY(flooding->waitForConnected(2000));
    QVERIFY(other->waitForConnected(2000));
    send(*flooding, std::string(16385, 'A'));
    QTRY_COMPARE(flooding->state(), QAbstractSocket::UnconnectedState);
    send(*other, "GiveScreen," + std::string(16383 - 11, '1') + "\r\n");
    QTRY_COMPARE(handled, 1);
    QCOMPARE(other->state(), QAbstractSocket::ConnectedState);
}

void CommandServersTest::restrictionBlockIsParsedStoredAndApplied()
{
    Agent a;
    std::vector<std::string> applied;
    a.agent->hooks().applyRestrictTree = [&](ProfileSource source) {
        QCOMPARE(source, ProfileSource::RestrictionPort);
        applied.push_back(a.agent->documents().RestrictTree.text(0));
    };
    for (const char* first : {"first", "second"}) {
        auto socket = connectTo(5);
        QVERIFY(socket->waitForConnected(2000));
        send(*socket, encodeBlock(profileBytes(first)));
        QTRY_COMPARE(test::readFile(a.folder.dataFile("restrict.dat")), profileBytes(first));
    }
    QTRY_COMPARE(applied, (std::vector<std::string>{"first", "second"}));
}

void CommandServersTest::badRestrictionBlocksChangeNothing_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("connectionEnds");
    const std::string notATree = encodeBlock("this is no tree list");
    const std::string cut = encodeBlock(profileBytes("x").substr(0, 10));
    const std::string tooLarge = encodeBlock(std::string(5000, '\xFF'));
    QTest::newRow("not a tree list") << QByteArray(notATree.data(), qsizetype(notATree.size())) << false;
    QTest::newRow("cut document") << QByteArray(cut.data(), qsizetype(cut.size())) << false;
    QTest::newRow("above the cap") << QByteArray(tooLarge.data(), qsizetype(tooLarge.size())) << true;
    QTest::newRow("negative count") << QByteArray("\xFF\xFF\xFF\xF0", 4) << true;
}

void CommandServersTest::badRestrictionBlocksChangeNothing()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, connectionEnds);
    Agent a;
    a.folder.writeDataFile("restrict.dat", profileBytes("kept"));
    bool applied = false;
    a.agent->hooks().applyRestrictTree = [&](ProfileSource) { applied = true; };
    auto socket = connectTo(5);
    QVERIFY(socket->waitForConnected(2000));
    socket->write(wire);
    if (connectionEnds)
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QTest::qWait(100);
    QVERIFY(!applied);
    QCOMPARE(test::readFile(a.folder.dataFile("restrict.dat")), profileBytes("kept"));
}

void CommandServersTest::lessonBlockReachesItsReader()
{
    Agent a;
    std::string package;
    a.agent->hooks().readLesson = [&package](std::string bytes) { package = std::move(bytes); };
    auto socket = connectTo(9);
    QVERIFY(socket->waitForConnected(2000));
    const std::string bytes("\x01\x00lesson bytes", 14);
    send(*socket, encodeBlock(bytes));
    QTRY_COMPARE(package, bytes);
}

void CommandServersTest::unknownKeywordCannotBeRegistered()
{
    Agent a;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             a.agent->dispatcher().registerHandler("GIVESCREEN", [](const CommandRequest&) {}));
}

QTEST_GUILESS_MAIN(CommandServersTest)
#include "CommandServersTest.moc"
