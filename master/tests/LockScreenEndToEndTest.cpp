// End to end: the real agent program on a private Xvfb signs in to a master made of the real
// command server and the classroom console's logic; "Bildschirmsperre" with a text makes its
// lock screen cover the pupil's screen, and its stored profile holds the text.
#include "master/core/TMainObject.h"
#include "master/core/console/ConsoleCommands.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RealAgent.h"
#include "master/tests/support/Seed.h"
#include "platform/testing/XvfbServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;
using namespace varnel::master;

namespace {
constexpr int basePort = 48500;
const QString clientGuid = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E1}");
const QString profileIdent = QStringLiteral("{2A1B2C3D-4E5F-4061-8273-94A5B6C7D8E1}");
const QString session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QByteArray lockText = "Augen nach vorne, bitte";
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
};

QTEST_GUILESS_MAIN(LockScreenEndToEndTest)
#include "LockScreenEndToEndTest.moc"
