#include "common/AtomicFile.h"
#include "common/ByteOrder.h"
#include "firewall-service/PolicyFile.h"
#include "firewall-service/TVarnelFirewallService.h"
#include "platform/testing/RecordingFirewall.h"
#include "platform/testing/SystemTestUser.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace varnel;
using namespace varnel::firewall;
using varnel::testing::RecordingFirewall;

namespace {

constexpr int BasePort = 42300; // the service listens on base + 10

QByteArray commands(std::initializer_list<std::int32_t> values)
{
    std::string bytes;
    for (std::int32_t value : values)
        appendBigEndian32(bytes, value);
    return QByteArray::fromStdString(bytes);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

class TVarnelFirewallServiceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> home;
    RecordingFirewall firewall;
    std::vector<std::string> log;
    std::unique_ptr<TVarnelFirewallService> service;
    int basePort = BasePort;
    std::string extraIni_;

    std::filesystem::path homePath() const { return home->path().toStdString(); }

    void writeIni(const std::string& text)
    {
        std::ofstream(homePath() / "VarnelClient.ini", std::ios::binary) << text;
    }

    // Starts the service on the next base port whose firewall port is free: any outgoing
    // connection on the machine may hold a port of the range for a moment.
    void startService(const std::string& extraIni = "")
    {
        std::string error;
        for (int attempt = 0; attempt < 20; ++attempt, ++basePort) {
            extraIni_ = extraIni;
            writeIni(iniText());
            service = std::make_unique<TVarnelFirewallService>(
                homePath(), firewall, [this](const std::string& line) { log.push_back(line); });
            if (service->start(error))
                break;
        }
        QVERIFY2(service->port() == quint16(basePort + 10), error.c_str());
        QVERIFY2(log.empty(), log.empty() ? "" : log.front().c_str());
    }

    std::string iniText() const
    {
        return "[CONNECT]\r\nSrvPort=" + std::to_string(basePort) + "\r\n" + extraIni_;
    }

    // A connected client; writes before the connection stands would be lost.
    std::unique_ptr<QTcpSocket> connectTo(const QString& address)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress(address), quint16(basePort + 10));
        socket->waitForConnected(2000);
        return socket;
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        std::filesystem::create_directory(homePath() / "data"); // the agent's data folder, made by the agent
        firewall = RecordingFirewall();
        log.clear();
        ++basePort; // a port of its own per case: no wait for a closed one to be free
    }

    void cleanup() { service.reset(); }

    void blockWritesThePolicyAndActivatesIt()
    {
        startService("BLOCKPORT=8080\r\n");
        auto client = connectTo("127.0.0.1");
        client->write(commands({1}));
        QTRY_COMPARE(firewall.calls.size(), size_t(1));
        QCOMPARE(firewall.calls[0].what, std::string("activate"));
        QCOMPARE(firewall.calls[0].policyPath, (homePath() / "data" / "PktGuard.policy").string());
        QCOMPARE(firewall.calls[0].policyContent, PolicyFile::text("8080"));
        QVERIFY(firewall.calls[0].policyContent.starts_with("DROP TCP OUT FROM ANY TO ANY:8080\r\n"));
        QCOMPARE(client->bytesAvailable(), qint64(0));
    }

    void manyCommandsOnOneConnectionInAnyPieces()
    {
        startService();
        auto client = connectTo("::1");
        const QByteArray all = commands({1, 1, 2, -1, 0, 7, 1});
        // Byte by byte at first, then the rest at once: commands are cut only by their size.
        for (int i = 0; i < 6; ++i) {
            client->write(all.mid(i, 1));
            client->flush();
            QTest::qWait(5);
        }
        client->write(all.mid(6));
        QTRY_COMPARE(firewall.calls.size(), size_t(4));
        QCOMPARE(firewall.calls[0].what, std::string("activate"));
        QCOMPARE(firewall.calls[1].what, std::string("activate"));
        QCOMPARE(firewall.calls[1].policyContent, PolicyFile::text("80"));
        QCOMPARE(firewall.calls[2].what, std::string("deactivate"));
        QCOMPARE(firewall.calls[3].what, std::string("activate"));
        QCOMPARE(client->state(), QAbstractSocket::ConnectedState);
    }

    void blockPortIsReadForEveryCommand()
    {
        startService("BLOCKPORT=3128\r\n");
        auto client = connectTo("127.0.0.1");
        client->write(commands({1}));
        QTRY_COMPARE(firewall.calls.size(), size_t(1));
        QVERIFY(firewall.calls[0].policyContent.find("ANY:3128") != std::string::npos);

        extraIni_ = "BLOCKPORT=80 TO ANY\r\nPASS\r\n";
        writeIni(iniText());
        client->write(commands({1}));
        QTRY_COMPARE(firewall.calls.size(), size_t(2));
        QCOMPARE(firewall.calls[1].policyContent, PolicyFile::text("80"));
        QCOMPARE(log.size(), size_t(1));
    }

    void aFailedWriteActivatesNothing()
    {
        startService("[LOCAL]\r\nLocalPath=" + (homePath() / "no" / "such" / "folder").string() + "\r\n");
        auto client = connectTo("127.0.0.1");
        client->write(commands({1, 0}));
        QTRY_COMPARE(firewall.calls.size(), size_t(1));
        QCOMPARE(firewall.calls[0].what, std::string("deactivate"));
        QCOMPARE(log.size(), size_t(1));
        QVERIFY(log[0].find("cannot write the policy file") != std::string::npos);
    }

    void thePolicyFileIsReplacedNotFollowed()
    {
        const auto victim = homePath() / "victim.txt";
        std::ofstream(victim) << "keep me";
        std::filesystem::create_symlink(victim, homePath() / "data" / "PktGuard.policy");
        startService();
        auto client = connectTo("127.0.0.1");
        client->write(commands({1}));
        QTRY_COMPARE(firewall.calls.size(), size_t(1));
        QCOMPARE(readFile(victim), std::string("keep me"));
        QVERIFY(!std::filesystem::is_symlink(homePath() / "data" / "PktGuard.policy"));
    }

    void aFailedDeactivationClosesTheConnection()
    {
        startService();
        firewall.failWith = "no packet filter";
        auto client = connectTo("127.0.0.1");
        client->write(commands({0, 1}));
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(firewall.calls.size(), size_t(1));
        QCOMPARE(log.back(), std::string("cannot deactivate the firewall: no packet filter"));

        // The service goes on listening.
        QCOMPARE(connectTo("127.0.0.1")->state(), QAbstractSocket::ConnectedState);
    }

    void onlyTheAgentsUserIsObeyed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv6") << QStringLiteral("::1");
    }

    // A pupil's `nc 127.0.0.1 <port>`: a socket of another user than the agent's (the test, root).
    void onlyTheAgentsUserIsObeyed()
    {
        QFETCH(QString, address);
        startService();
        varnel::testing::SystemTestUser pupil("fw");
        QProcess stranger;
        stranger.setProcessChannelMode(QProcess::ForwardedChannels);
        stranger.start(QStringLiteral("runuser"),
                       {QStringLiteral("-u"), QString::fromStdString(pupil.name()), QStringLiteral("--"),
                        QStringLiteral("python3"), QStringLiteral("-c"),
                        QStringLiteral("import socket, sys, time\n"
                                       "s = socket.create_connection((sys.argv[1], int(sys.argv[2])))\n"
                                       "s.sendall(bytes([0, 0, 0, 0, 0, 0, 0, 1]))\n"
                                       "time.sleep(1)\n"),
                        address, QString::number(basePort + 10)});
        QTRY_COMPARE(log.size(), size_t(1));
        QVERIFY2(log[0].find("refused a connection from [" + address.toStdString() + "]") == 0, log[0].c_str());
        QVERIFY2(log[0].find("a socket of user " + std::to_string(pupil.uid())) != std::string::npos, log[0].c_str());
        QVERIFY(stranger.waitForFinished(5000));
        QVERIFY(firewall.calls.empty());

        // The agent's own commands are obeyed as ever.
        auto agent = connectTo(address);
        agent->write(commands({1}));
        QTRY_COMPARE(firewall.calls.size(), size_t(1));
        QCOMPARE(log.size(), size_t(1));
    }

    void onlyLoopbackIsListenedOn()
    {
        startService();
        // Bound to 127.0.0.1 itself, not to every address: even 127.0.0.2 finds nobody.
        auto other = connectTo("127.0.0.2");
        QCOMPARE(other->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(other->error(), QAbstractSocket::ConnectionRefusedError);
        QCOMPARE(connectTo("127.0.0.1")->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(connectTo("::1")->state(), QAbstractSocket::ConnectedState);
    }

    void aServiceThatCannotListenSaysSo()
    {
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(basePort + 10)));
        writeIni("[CONNECT]\r\nSrvPort=" + std::to_string(basePort) + "\r\n");
        TVarnelFirewallService deaf(homePath(), firewall, [](const std::string&) {});
        std::string error;
        QVERIFY(!deaf.start(error));
        QVERIFY(error.find("127.0.0.1") != std::string::npos);
    }

    // Between the registration and the restart: the registration writes the base port the agent
    // then uses, and the lock commands reach the service on the new port at once, whether the
    // file is replaced (as the agent writes it) or changed in place; what was connected stays.
    void followsTheBasePortOfTheSettingsWithoutARestart()
    {
        startService();
        auto before = connectTo("127.0.0.1");
        QCOMPARE(before->state(), QAbstractSocket::ConnectedState);

        const int oldPort = basePort + 10;
        basePort += 1000;
        writeFileAtomically(homePath() / "VarnelClient.ini", iniText());
        QTRY_COMPARE_WITH_TIMEOUT(service->port(), quint16(basePort + 10), 10000);
        for (const char* address : {"127.0.0.1", "::1"}) {
            auto client = connectTo(address);
            QCOMPARE(client->state(), QAbstractSocket::ConnectedState);
            client->write(commands({1}));
            QTRY_COMPARE(firewall.calls.size(), size_t(address == std::string("::1") ? 2 : 1));
        }
        QTcpSocket stale;
        stale.connectToHost(QHostAddress::LocalHost, quint16(oldPort));
        QVERIFY(!stale.waitForConnected(2000));
        before->write(commands({0}));
        QTRY_COMPARE(firewall.calls.size(), size_t(3));
        QCOMPARE(firewall.calls[2].what, std::string("deactivate"));

        basePort += 1000;
        writeIni(iniText());
        QTRY_COMPARE_WITH_TIMEOUT(service->port(), quint16(basePort + 10), 10000);
        QCOMPARE(connectTo("127.0.0.1")->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(log.size(), size_t(2));
        QVERIFY2(log[1].find("listening on port " + std::to_string(basePort + 10)) != std::string::npos, log[1].c_str());
    }

    void stoppingLiftsTheLock()
    {
        startService();
        service->stop();
        QCOMPARE(firewall.calls.size(), size_t(1));
        QCOMPARE(firewall.calls[0].what, std::string("deactivate"));
    }

    // A service that ended while the lock was on (stopped, killed, crashed) puts the last policy
    // in force again at its next start; one that ended after the agent lifted the lock does not.
    void aRestartedServiceComesBackWithItsLock()
    {
        startService();
        auto client = connectTo("127.0.0.1");
        client->write(commands({1}));
        QTRY_COMPARE(firewall.calls.size(), size_t(1));
        client.reset();
        service->stop();
        QCOMPARE(firewall.calls.back().what, std::string("deactivate"));
        service.reset();

        const auto restart = [this] {
            firewall.calls.clear();
            log.clear();
            ++basePort;
            writeIni(iniText());
            service = std::make_unique<TVarnelFirewallService>(
                homePath(), firewall, [this](const std::string& line) { log.push_back(line); });
            std::string error;
            QVERIFY2(service->start(error), error.c_str());
        };
        restart();
        QCOMPARE(firewall.calls.size(), size_t(1));
        QCOMPARE(firewall.calls[0].what, std::string("activate"));
        QCOMPARE(firewall.calls[0].policyPath, (homePath() / "data" / "PktGuard.policy").string());
        QCOMPARE(firewall.calls[0].policyContent, PolicyFile::text("80"));
        QCOMPARE(log.size(), size_t(1));
        QVERIFY2(log[0].find("is in force again") != std::string::npos, log[0].c_str());

        // A packet filter not ready yet (both start at boot): said once, and tried again every
        // second until it is.
        firewall.failWith = "no packet filter";
        restart();
        QCOMPARE(firewall.calls.size(), size_t(1));
        QVERIFY2(log[0].find("cannot be activated again yet (trying every second): no packet filter")
                     != std::string::npos,
                 log[0].c_str());
        QTRY_COMPARE(firewall.calls.size(), size_t(2));
        firewall.failWith.clear();
        QTRY_COMPARE(log.size(), size_t(2));
        QVERIFY2(log[1].find("is in force again") != std::string::npos, log[1].c_str());
        // No further try once it is in force: a timer started now for one and a half retry
        // intervals fires after any retry that is still due (Qt serves expired timers in the order
        // they expire), however busy the machine.
        const std::size_t tries = firewall.calls.size();
        bool retryWindowPassed = false;
        QTimer::singleShot(TVarnelFirewallService::RestoreRetryMs * 3 / 2, this, [&] { retryWindowPassed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(retryWindowPassed, 30000);
        QCOMPARE(firewall.calls.size(), tries);

        // Lifted by the agent: the next start leaves the filter alone.
        firewall.calls.clear();
        client = connectTo("::1");
        client->write(commands({0}));
        QTRY_COMPARE(firewall.calls.size(), size_t(1));
        QCOMPARE(firewall.calls[0].what, std::string("deactivate"));
        QVERIFY(!std::filesystem::exists(homePath() / "data" / TVarnelFirewallService::ActiveFileName));
        client.reset();
        restart();
        QVERIFY(firewall.calls.empty());
        QVERIFY(log.empty());
    }
};

QTEST_GUILESS_MAIN(TVarnelFirewallServiceTest)
#include "TVarnelFirewallServiceTest.moc"
