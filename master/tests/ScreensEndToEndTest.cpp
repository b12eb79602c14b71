// End to end: the real agent program on a private Xvfb signs in to a master made of the real
// command server, stream intake and screen logic; the master sees its thumbnail, drives its
// mouse and sends it a message.
#include "TestDatabases.h"

#include "master/core/TMainObject.h"
#include "master/tests/support/RealAgent.h"
#include "master/tests/support/Seed.h"
#include "master/core/screens/BigImageView.h"
#include "master/core/server/ImageIntake.h"
#include "master/core/screens/MessageSender.h"
#include "master/core/screens/ScreenShotGrid.h"
#include "master/core/screens/TSpeedBarLogic.h"
#include "master/core/server/MasterCommandServer.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;
using namespace varnel::master;

namespace {
constexpr int basePort = 48300;
const QString clientGuid = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E0}");
}

class ScreensEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void teacherWatchesDrivesAndMessagesARealAgent()
    {
        testing::XvfbServer display(1024, 768);
        QTemporaryDir masterHome, clientHome;
        test::ScriptedPrompt prompt;
        TMainObject main(masterHome.path(), prompt);
        main.LoadSettings();
        main.BasePort = basePort;
        main.ImageRep = 0;
        main.SetScreenshotTimer();
        main.OpenDatabase();
        main.SignedInUser.USR_FULLNAME = QStringLiteral("Frau Müller");
        test::seed::client(main.Connection(), clientGuid, "PC01"); // registered before
        MasterCommandServer commandServer(main);
        commandServer.listen(quint16(basePort), QHostAddress("127.0.0.1"));
        ImageIntake intake(main);
        QVERIFY(intake.start(QHostAddress("127.0.0.1"), quint16(basePort + 4)));
        ScreenShotGrid grid(main);
        grid.setWindowWidth(900);
        BigImageView view(main, [] { return QPoint(100, 200); });
        intake.receivers().ScreenShot = [&](const QByteArray& b, const QString& a) { grid.ReceiveScreen(b, a); };
        intake.receivers().BigImage = [&](const QByteArray& b, const QString& a) { view.pictureArrived(b, a); };

        test::RealAgent agent(clientHome.path(), display.name(), basePort, clientGuid);
        QVERIFY(agent.start());
        const QProcessEnvironment& environment = agent.environment();
        const auto signedIn = [&] {
            return main.Connection().scalar("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERSIGN = 'PC01'").toInt() == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(), 15000);

        // The thumbnail: "Aktualisieren" asks every signed-in PC; its picture lands in its panel.
        // The sign-in is answered with the PC's stored restrictions (none: all lifted); the agent
        // in debug mode notes the profile it applies in its log, and shows the pupil nothing of it.
        QTRY_VERIFY_WITH_TIMEOUT(agent.profileLogged(), 10000);
        QVERIFY(!agent.windowShown(QStringLiteral("TreeManagerDlg")));
        testing::X11ProbeWindow probe(display.name(), 50, 150, 200, 100, 0x20C040);
        grid.FillProfileBox();
        grid.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!grid.panels().empty() && !grid.panels()[0].picture.isNull(), 10000);
        const ThumbnailPanel& panel = grid.panels()[0];
        QCOMPARE(panel.ClientSign, QStringLiteral("PC01"));
        QCOMPARE(panel.IP, QStringLiteral("127.0.0.1"));
        QCOMPARE(panel.picture.width, 256); // 1024x768 scaled by 1/4 for a 200x150 panel
        const std::uint32_t green = panel.picture.rgbAt(150 / 4, 200 / 4);
        QVERIFY2(((green >> 8) & 0xFF) > 0xA0 && (green >> 16) < 0x60, qPrintable(QString::number(green, 16)));

        // The big view under remote control: a click reaches the pupil's window, a picture comes back.
        main.ScreenshotIntake = false;
        view.open(panel.IP, panel.RoomSign, panel.ClientSign, QByteArray(panel.jpeg.data(), qsizetype(panel.jpeg.size())));
        QCOMPARE(view.picture().width, 1024);
        view.startRemoteControl();
        QTRY_VERIFY(view.connected());
        QSignalSpy pictures(&view, &BigImageView::pictureChanged);
        view.imageClicked();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 1, 30000); // the answer to the click
        view.EndRemoteControl();
        QTest::qWait(300);
        const auto click = probe.nextClick(30000);
        QVERIFY(click);
        QCOMPARE(click->button, 1);
        QCOMPARE(click->rootX, 100);
        QCOMPARE(click->rootY, 200);

        // A message: the pupil's message window opens.
        MessageSender messages(main);
        messages.OpenForClient(main.FindConnectedClient("Raum 1", "PC01"), "Raum 1 / PC01");
        QCOMPARE(messages.SendMessages("Bitte \"speichern\",\nund dann warten"), QStringList{"127.0.0.1"});
        const auto messageWindowShown = [&] {
            QProcess search;
            search.setProcessEnvironment(environment);
            search.start("xdotool", {"search", "--onlyvisible", "--name", "^Mitteilung$"});
            search.waitForFinished();
            return !search.readAllStandardOutput().trimmed().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(messageWindowShown(), 10000);

        // The speed bar: the thumbnail of the PC in the teacher's profile gets the agent's picture.
        const QString profile = QStringLiteral("{44444444-0000-0000-0000-000000000001}");
        main.SignedInUser.USR_IDENT = QStringLiteral("{44444444-0000-0000-0000-0000000000AA}");
        test::seed::profile(main.Connection(), profile, QStringLiteral("Klasse 9"), main.SignedInUser.USR_IDENT);
        test::seed::member(main.Connection(), profile, clientGuid);
        TSpeedBarLogic bar(main);
        intake.receivers().SpeedBarScreenShot = [&](const QByteArray& b, const QString& a) { bar.ReceiveScreen(b, a); };
        intake.receivers().speedBarMode = [] { return true; };
        bar.shown();
        bar.ToggleScreens();
        QTRY_VERIFY_WITH_TIMEOUT(!bar.thumbnails().empty() && !bar.thumbnails()[0].picture.isNull(), 10000);
        const SpeedBarThumbnail& thumbnail = bar.thumbnails()[0];
        QCOMPARE(thumbnail.ClientSign, QStringLiteral("PC01"));
        QVERIFY(thumbnail.picture.width >= TSpeedBarLogic::PanelWidth && thumbnail.picture.width < 1024);
        const int scale = 1024 / thumbnail.picture.width;
        const std::uint32_t barGreen = thumbnail.picture.rgbAt(150 / scale, 200 / scale);
        QVERIFY2(((barGreen >> 8) & 0xFF) > 0xA0 && (barGreen >> 16) < 0x60, qPrintable(QString::number(barGreen, 16)));

        QVERIFY(agent.stop());
    }
};

QTEST_GUILESS_MAIN(ScreensEndToEndTest)
#include "ScreensEndToEndTest.moc"
