// End to end: the real agent program on a private Xvfb signs in to a master made of the real
// command server and the classroom console's logic; "Bildschirmsperre" with a text makes its
// lock screen cover the pupil's screen, and its stored profile holds the text. After the teacher's
// closing and a new start, the PC's sign-in lifts what the console no longer shows, before the
// teacher has opened the console. "Beenden" with "Clients beim Beenden des Masters freigeben" on
// frees the PCs of their lock screen and Internet lock; with it off they keep both through the
// outage.
#include "master/core/ClientRelease.h"
#include "master/core/TMainObject.h"
#include "master/core/console/ConsoleCommands.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RealAgent.h"
#include "master/tests/support/Seed.h"
#include "common/TreeListStream.h"
#include "platform/testing/XvfbServer.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;
using namespace varnel::master;

namespace {
constexpr int basePort = 48500;
constexpr int restartBasePort = 46300;
constexpr int releaseBasePort = 46320;
const QString clientGuid = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E1}");
const QString profileIdent = QStringLiteral("{2A1B2C3D-4E5F-4061-8273-94A5B6C7D8E1}");
const QString session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QByteArray lockText = "Augen nach vorne, bitte";

// Whether a visible lock screen covers the agent's display.
bool lockScreenShown(const QProcessEnvironment& environment)
{
    QProcess search;
    search.setProcessEnvironment(environment);
    search.start("xdotool", {"search", "--onlyvisible", "--name", "^DisableScreenDlg$"});
    search.waitForFinished();
    return !search.readAllStandardOutput().trimmed().isEmpty();
}

// The flags of the profile the agent keeps as "restrict.dat", empty when there is none.
QString keptFlags(const QString& clientHome)
{
    QFile file(clientHome + "/data/restrict.dat");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    TreeList profile;
    try {
        TreeListStream::read(std::string_view(bytes.constData(), std::size_t(bytes.size())), profile);
    } catch (const std::exception&) {
        return {};
    }
    return profile.rows.size() > 3 ? QString::fromStdString(profile.text(3)) : QString();
}
// The firewall service's side of `FirewallPort` (base port + 10): the last `FirewallCommand`
// the agent handed over (1 blocks the Internet, 0 frees it), -1 before any.
class FirewallRecorder : public QObject {
public:
    explicit FirewallRecorder(int basePort)
    {
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), quint16(basePort + 10));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    bytes += socket->readAll();
                    while (bytes.size() >= 4) {
                        last = qint32(qFromBigEndian<quint32>(bytes.constData()));
                        bytes.remove(0, 4);
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    qint32 last = -1;

private:
    QTcpServer server;
    QByteArray bytes;
};

} // namespace

class LockScreenEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void lockScreenCoversThePupilsScreen()
    {
        testing::XvfbServer display(1024, 768);
        QTemporaryDir clientHome;
        test::MasterFixture master(nullptr);
        TMainObject& main = master.main;
        main.BasePort = basePort;
        main.SignedInUser.USR_IDENT = session;
        main.Disabletext = QString::fromUtf8(lockText);
        test::seed::profile(main.Connection(), profileIdent, QStringLiteral("Klasse 7a"), session);
        test::seed::client(main.Connection(), clientGuid, QStringLiteral("PC01"));
        test::seed::member(main.Connection(), profileIdent, clientGuid);
        MasterCommandServer commandServer(main);
        commandServer.listen(quint16(basePort), QHostAddress("127.0.0.1"));
        TActiveConnectLogic console(main);
        ConsoleCommands commands(main, console);

        test::RealAgent agent(clientHome.path(), display.name(), basePort, clientGuid);
        QVERIFY(agent.start());
        const QProcessEnvironment& environment = agent.environment();
        console.LoadProfiles();
        QTRY_VERIFY_WITH_TIMEOUT(!console.nodes().empty() && console.nodes()[0].online, 15000);

        commands.LockScreens();

        const auto stored = [&] {
            QFile file(clientHome.filePath("data/restrict.dat"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(stored().contains(lockText), 10000);
        // The lock screen: a visible window of the whole screen's size at its origin.
        const auto lockGeometry = [&] {
            QProcess search;
            search.setProcessEnvironment(environment);
            search.start("xdotool", {"search", "--onlyvisible", "--name", "^DisableScreenDlg$", "getwindowgeometry",
                                        "--shell", "%@"});
            search.waitForFinished();
            return QString::fromUtf8(search.readAllStandardOutput());
        };
        QTRY_VERIFY_WITH_TIMEOUT(lockGeometry().contains(QStringLiteral("WIDTH=1024\nHEIGHT=768")), 10000);
        QVERIFY(lockGeometry().contains(QStringLiteral("X=0\nY=0")));

        QVERIFY(agent.stop());
    }

    // Apply, "Beenden" (the session's rows go), start again: the PC signs in before the teacher
    // opens the console and is freed of the lock it kept, as the console shows it.
    void restartedMasterLiftsWhatItNoLongerStores()
    {
        testing::XvfbServer display(1024, 768);
        QTemporaryDir clientHome;
        test::MasterFixture master(nullptr);
        TMainObject& main = master.main;
        main.BasePort = restartBasePort;
        main.SignedInUser.USR_IDENT = session;
        main.Disabletext = QString::fromUtf8(lockText);
        test::seed::profile(main.Connection(), profileIdent, QStringLiteral("Klasse 7a"), session);
        test::seed::client(main.Connection(), clientGuid, QStringLiteral("PC01"));
        test::seed::member(main.Connection(), profileIdent, clientGuid);
        test::RealAgent agent(clientHome.path(), display.name(), restartBasePort, clientGuid);
        const QProcessEnvironment& environment = agent.environment();
        {
            MasterCommandServer commandServer(main);
            commandServer.listen(quint16(restartBasePort), QHostAddress("127.0.0.1"));
            TActiveConnectLogic console(main);
            ConsoleCommands commands(main, console);
            QVERIFY(agent.start());
            console.LoadProfiles();
            QTRY_VERIFY_WITH_TIMEOUT(!console.nodes().empty() && console.nodes()[0].online, 15000);
            commands.LockScreens();
            QTRY_VERIFY_WITH_TIMEOUT(lockScreenShown(environment), 10000);
            QVERIFY(RestrictionFlags(keptFlags(clientHome.path()).toStdString()).isSet(Restriction::Screen));
            // "Beenden" with DelByTeacher: the session's rows go, the connections close.
            QVERIFY(main.DelByTeacher);
            main.DeleteSessionRestrictions();
        }
        QCOMPARE(master.count(QStringLiteral("SELECT COUNT(*) FROM DADUVIVUVARU")), 0);

        // The new start: the command server only, no console window.
        main.BrowserFlags.clear();
        main.BrowserAddress.clear();
        MasterCommandServer commandServer(main);
        commandServer.listen(quint16(restartBasePort), QHostAddress("127.0.0.1"));
        const auto signedIn = [&] {
            return master.count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERSIGN = 'PC01'")) == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(keptFlags(clientHome.path()), QString(int(ConsoleFlagsLength), QLatin1Char('0')), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!lockScreenShown(environment), 30000);
        // And it stays so: the agent's own re-apply of its kept profile brings nothing back.
        QTest::qWait(1500);
        QVERIFY(!lockScreenShown(environment));
        QCOMPARE(keptFlags(clientHome.path()), QString(int(ConsoleFlagsLength), QLatin1Char('0')));

        QVERIFY(agent.stop());
    }

    // The screen and the Internet locked, then "Beenden": with the setting on, every signed-in PC
    // is freed before the console ends and stays free through the outage; with it off, the PC
    // keeps both locks once it finds the console gone.
    void beendenFreesThePcsOnlyWhenTheSettingSaysSo_data()
    {
        QTest::addColumn<bool>("resetOnClose");
        QTest::newRow("Clients beim Beenden freigeben") << true;
        QTest::newRow("ohne Freigabe") << false;
    }
    void beendenFreesThePcsOnlyWhenTheSettingSaysSo()
    {
        QFETCH(bool, resetOnClose);
        testing::XvfbServer display(1024, 768);
        QTemporaryDir clientHome;
        FirewallRecorder firewall(releaseBasePort);
        test::MasterFixture master(nullptr);
        TMainObject& main = master.main;
        main.BasePort = releaseBasePort;
        main.SignedInUser.USR_IDENT = session;
        main.Disabletext = QString::fromUtf8(lockText);
        main.ResetOnClose = resetOnClose;
        test::seed::profile(main.Connection(), profileIdent, QStringLiteral("Klasse 7a"), session);
        test::seed::client(main.Connection(), clientGuid, QStringLiteral("PC01"));
        test::seed::member(main.Connection(), profileIdent, clientGuid);
        test::RealAgent agent(clientHome.path(), display.name(), releaseBasePort, clientGuid);
        const QProcessEnvironment& environment = agent.environment();
        {
            MasterCommandServer commandServer(main);
            commandServer.listen(quint16(releaseBasePort), QHostAddress("127.0.0.1"));
            TActiveConnectLogic console(main);
            QVERIFY(agent.start());
            console.LoadProfiles();
            QTRY_VERIFY_WITH_TIMEOUT(!console.nodes().empty() && console.nodes()[0].online, 15000);
            console.setChecked(Restriction::Screen, true);
            console.setChecked(Restriction::Internet, true);
            console.ActivateAll();
            QTRY_VERIFY_WITH_TIMEOUT(lockScreenShown(environment), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(firewall.last, 1, 10000);

            // "Beenden": the console's first closing step, then its end.
            if (resetOnClose) {
                ClientRelease release(main);
                QStringList notReached{QStringLiteral("?")};
                bool told = false;
                QVERIFY(release.ReleaseAll([&](const QStringList& missed) {
                    notReached = missed;
                    told = true;
                }));
                QTRY_VERIFY_WITH_TIMEOUT(told, 10000);
                QCOMPARE(notReached, QStringList());
                QTRY_VERIFY_WITH_TIMEOUT(!lockScreenShown(environment), 10000);
                QTRY_COMPARE_WITH_TIMEOUT(firewall.last, 0, 10000);
            }
        }
        // The console is gone: the agent finds out at a sign-in attempt and applies what it keeps
        // for an outage; by its second failed attempt that has long been done.
        const auto failedAttempts = [&] {
            QFile log(clientHome.filePath(QStringLiteral("execerror.txt")));
            return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("CONNECT ERROR")) : 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(failedAttempts() >= 2, 40000);
        QCOMPARE(lockScreenShown(environment), !resetOnClose);
        QCOMPARE(firewall.last, resetOnClose ? 0 : 1);

        QVERIFY(agent.stop());
    }
};

QTEST_GUILESS_MAIN(LockScreenEndToEndTest)
#include "LockScreenEndToEndTest.moc"
