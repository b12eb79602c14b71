// The master's screen windows, offscreen: pictures from the stream intake land in the grid's
// panels, the big view turns keys into remote input, the message dialog sends its memo.
#include "FakePupilPc.h"
#include "TestDatabases.h"

#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/LineParser.h"
#include "master/core/TMainObject.h"
#include "master/core/screens/ImageIntake.h"
#include "master/ui/TBigImageViewDlg.h"
#include "master/ui/TReceiveMessageDlg.h"
#include "master/ui/TScreenShotViewGridDlg.h"
#include "master/ui/TZEMPicturePanel.h"
#include "platform/JpegCodec.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;
using namespace varnel::master;

namespace {
constexpr int basePort = 48200;

// A pupil PC on this test's command port.
class FakePupilPc : public test::FakePupilPc {
public:
    explicit FakePupilPc(const QString& address) : test::FakePupilPc(address, basePort + 1) { QVERIFY(listening()); }
};

QByteArray redPicture()
{
    Bitmap bitmap(800, 600);
    for (std::size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        bitmap.pixels[i + 2] = 0xF0;
        bitmap.pixels[i + 3] = 0xFF;
    }
    const std::string jpeg = JpegCodec::encode(bitmap, 60);
    return QByteArray(jpeg.data(), qsizetype(jpeg.size()));
}

void sendBlock(const QString& from, const QByteArray& payload)
{
    QTcpSocket socket;
    QVERIFY(socket.bind(QHostAddress(from)));
    socket.connectToHost(QStringLiteral("127.0.0.81"), basePort + 4);
    QVERIFY(socket.waitForConnected(2000));
    const std::string bytes = encodeBlock(std::string_view(payload.constData(), std::size_t(payload.size())));
    socket.write(bytes.data(), qint64(bytes.size()));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
}
} // namespace

class ScreenWindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<test::ScriptedPrompt> prompt;
    std::unique_ptr<TMainObject> main;

    void signIn(const QString& ident, const QString& sign, const QString& address)
    {
        main->Connection().execute(QStringLiteral("INSERT INTO CONNECTED (CON_LFDNR, CON_ROOM, CON_USERSIGN, CON_IP) VALUES (?, ?, ?, ?)"),
                                   {ident, QStringLiteral("Raum 1"), sign, address});
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        prompt = std::make_unique<test::ScriptedPrompt>();
        main = std::make_unique<TMainObject>(home->path(), *prompt);
        main->LoadSettings();
        main->BasePort = basePort;
        main->ImageRep = 0;
        main->OpenDatabase();
        main->SignedInUser.USR_FULLNAME = QStringLiteral("Herr Schmidt");
    }
    void cleanup()
    {
        main.reset();
    }

    void picturesLandInTheirPanels()
    {
        signIn("{C1}", "PC07", "127.0.0.71");
        TScreenShotViewGridDlg window(*main);
        window.resize(900, 600);
        window.show();
        window.FillProfileBox();
        QCOMPARE(window.findChild<QComboBox*>("ComboBox1")->currentText(), ScreenShotGrid::AllClients);
        ImageIntake intake(*main);
        intake.receivers().ScreenShot = [&](const QByteArray& block, const QString& address) {
            window.logic().ReceiveScreen(block, address);
        };
        QVERIFY(intake.start(QHostAddress("127.0.0.81"), basePort + 4));
        main->ScreenshotIntake = true;

        sendBlock("127.0.0.72", redPicture()); // not signed in: dropped
        sendBlock("127.0.0.71", redPicture());
        QTRY_COMPARE(window.panelWidgets().size(), std::size_t(1));
        TZEMPicturePanel* panel = window.panelWidgets()[0];
        QCOMPARE(panel->ClientSign(), QStringLiteral("PC07"));
        QCOMPARE(panel->RoomSign(), QStringLiteral("Raum 1"));
        QCOMPARE(panel->IP, QStringLiteral("127.0.0.71"));
        QVERIFY(!panel->showsPlaceholder());
        QCOMPARE(panel->picture().pixelColor(50, 50).red() > 0xD0, true);
        QCOMPARE(panel->MyPopUp()->actions().size(), 4);
        QCOMPARE(panel->BigImageItem->text(), QStringLiteral("Bild vergrößern"));

        QSignalSpy big(&window, &TScreenShotViewGridDlg::bigImageRequested);
        panel->BigImageItem->trigger();
        QCOMPARE(big.count(), 1);
        QCOMPARE(big.at(0).at(0).toString(), QStringLiteral("127.0.0.71"));
        QCOMPARE(big.at(0).at(3).toByteArray(), redPicture());
    }

    void bigViewTypesOnlyWhileControlling()
    {
        FakePupilPc pc("127.0.0.71");
        TBigImageViewDlg view(*main);
        view.open("127.0.0.71", "Raum 1", "PC07", redPicture());
        view.show();
        QCOMPARE(view.windowTitle(), QStringLiteral("Raum 1 / PC07"));
        QCOMPARE(view.findChild<QLabel*>("Label1")->text(), QStringLiteral("PC07"));
        QTest::keyClicks(&view, "vorher");
        QVERIFY(view.logic().typedText().empty());
        view.findChild<QPushButton*>("ControlButton")->click();
        QTRY_VERIFY(view.logic().connected());
        QTest::keyClicks(&view, "a b");
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.logic().typedText(), std::string("a b\r"));
        QTRY_VERIFY_WITH_TIMEOUT(std::find(pc.lines.begin(), pc.lines.end(), "KEYBOARD,KEY,\"a b\r\"") != pc.lines.end(), 3000);
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.logic().remoteControl());
        QVERIFY(view.logic().typedText().empty());
    }

    void messageDialogSendsTheMemo()
    {
        FakePupilPc pc("127.0.0.71");
        signIn("{C1}", "PC07", "127.0.0.71");
        TReceiveMessageDlg dialog(*main);
        dialog.logic().OpenForClient("{C1}", "Raum 1 / PC07");
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>("Label4")->text(), QStringLiteral("An Raum 1 / PC07"));
        QCOMPARE(dialog.findChild<QLabel*>("Label1")->text(), QStringLiteral("Herr Schmidt"));
        dialog.findChild<QPlainTextEdit*>("Memo1")->setPlainText(QStringLiteral("Bitte \"jetzt\", danach\nspeichern"));
        dialog.findChild<QPushButton*>("SendButton")->click();
        QVERIFY(!dialog.isVisible());
        QTRY_COMPARE(pc.lines.size(), std::size_t(1));
        const auto fields = CommandLine::split(pc.lines[0]);
        QCOMPARE(fields.at(2), std::string("Bitte \"jetzt\", danach\rspeichern"));

        dialog.logic().OpenForClient("{C1}", "Raum 1 / PC07");
        auto* memo = dialog.findChild<QPlainTextEdit*>("Memo1");
        QVERIFY(memo->toPlainText().isEmpty());
        memo->setPlainText(QString(20000, QLatin1Char('x')));
        QVERIFY(memo->toPlainText().size() < 16384);
    }
};

QTEST_MAIN(ScreenWindowsTest)
#include "ScreenWindowsTest.moc"
