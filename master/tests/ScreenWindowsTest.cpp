// The master's screen windows, offscreen: pictures from the stream intake land in the grid's
// panels, the big view fits its picture to the window and turns clicks and keys into remote
// input, the message dialog sends its memo.
#include "FakePupilPc.h"
#include "TestDatabases.h"

#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/LineParser.h"
#include "master/core/TMainObject.h"
#include "master/tests/support/Seed.h"
#include "master/core/server/ImageIntake.h"
#include "master/ui/screens/TBigImageViewDlg.h"
#include "master/ui/screens/TReceiveMessageDlg.h"
#include "master/ui/screens/TScreenShotViewGridDlg.h"
#include "master/ui/screens/TZEMPicturePanel.h"
#include "platform/JpegCodec.h"
#include "platform/testing/RecordingHelpOpener.h"
#include "platform/ui/HelpTopics.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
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

QByteArray redPicture(int width = 800, int height = 600)
{
    Bitmap bitmap(width, height);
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
        test::seed::signedIn(main->Connection(),
            {.clientIdent = ident, .room = QStringLiteral("Raum 1"), .clientSign = sign, .address = address});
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
        window.opened();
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
        // Entries whose windows nobody opens are disabled; they come on once something handles them.
        QVERIFY(panel->MessageItem->isEnabled());
        QVERIFY(!panel->VNCControlItem->isEnabled());
        QVERIFY(!panel->ProcessListItem->isEnabled());
        QObject handler;
        connect(&window, &TScreenShotViewGridDlg::vncRequested, &handler, [] {});
        connect(&window, &TScreenShotViewGridDlg::processListRequested, &handler, [] {});
        window.logic().AddPlaceholderPanel(QStringLiteral("Raum 1"), QStringLiteral("PC08"));
        QCOMPARE(window.panelWidgets().size(), std::size_t(2));
        QVERIFY(window.panelWidgets()[1]->VNCControlItem->isEnabled());
        QVERIFY(window.panelWidgets()[1]->ProcessListItem->isEnabled());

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
        QTRY_VERIFY_WITH_TIMEOUT(std::find(pc.lines.begin(), pc.lines.end(), "KEYBOARD,TEXT,\"a b\r\"") != pc.lines.end(), 30000);
        // Umlauts go out as the characters they are (cp1252), in the TEXT form that types only
        // characters on the pupil's PC; Ctrl+J's line feed would end the line and is not kept.
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
            QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
            QApplication::sendEvent(&view, &event);
        };
        for (const QChar c : QString::fromUtf8("Grüße"))
            press(c.toUpper().unicode(), Qt::NoModifier, c);
        press(Qt::Key_J, Qt::ControlModifier, QStringLiteral("\n"));
        QCOMPARE(view.logic().typedText(), std::string("Gr\xFC\xDF" "e"));
        QTRY_VERIFY_WITH_TIMEOUT(std::find(pc.lines.begin(), pc.lines.end(), "KEYBOARD,TEXT,Gr\xFC\xDF" "e") != pc.lines.end(), 30000);
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.logic().remoteControl());
        QVERIFY(view.logic().typedText().empty());
    }

    // The picture is shrunk to the area below the buttons when the view opens maximised and
    // whenever the window changes its size; it is never enlarged, and "Original" shows it whole.
    void bigViewFitsThePictureToItsWindow()
    {
        TBigImageViewDlg view(*main);
        view.open("127.0.0.71", "Raum 1", "PC07", redPicture(1920, 1080));
        view.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* image = view.findChild<QLabel*>("Image");
        auto* area = view.findChild<QAbstractScrollArea*>("ImageArea");
        const auto fitsTheArea = [&] {
            const QSize shown = image->pixmap().size();
            const QSize room = area->viewport()->size();
            const QSize fitted = QSize(1920, 1080).scaled(room, Qt::KeepAspectRatio);
            return shown.width() >= fitted.width() - 1 && shown.width() <= room.width()
                && shown.height() >= fitted.height() - 1 && shown.height() <= room.height();
        };
        QTRY_VERIFY2(fitsTheArea(), qPrintable(QStringLiteral("shown %1x%2 in %3x%4")
            .arg(image->pixmap().width()).arg(image->pixmap().height())
            .arg(area->viewport()->width()).arg(area->viewport()->height())));
        QVERIFY(image->pixmap().width() > 400);

        view.showNormal();
        view.resize(900, 520);
        QTRY_COMPARE(area->viewport()->width(), 900);
        QTRY_VERIFY(fitsTheArea());

        view.findChild<QPushButton*>("OriginalButton")->click();
        QCOMPARE(image->pixmap().size(), QSize(1920, 1080));

        TBigImageViewDlg small(*main);
        small.open("127.0.0.71", "Raum 1", "PC07", redPicture(320, 240));
        small.resize(900, 700);
        small.show();
        QVERIFY(QTest::qWaitForWindowExposed(&small));
        QCOMPARE(small.findChild<QLabel*>("Image")->pixmap().size(), QSize(320, 240));
    }

    // A double click sends its first click, then the double click; a right double click is two
    // right clicks.
    void bigViewSendsAClickThenTheDoubleClick()
    {
        FakePupilPc pc("127.0.0.71");
        QPoint cursor;
        TBigImageViewDlg view(*main, nullptr, [&] { return cursor; });
        view.open("127.0.0.71", "Raum 1", "PC07", redPicture());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.findChild<QPushButton*>("ControlButton")->click();
        QTRY_VERIFY(view.logic().connected());
        auto* image = view.findChild<QLabel*>("Image");
        // The teacher points at the middle of the picture once the full-screen look has settled.
        const auto aimAtPicture = [&] {
            cursor = image->mapToGlobal(image->rect().center());
            return view.pupilPointUnderCursor().has_value();
        };
        QTRY_VERIFY(aimAtPicture());
        const QPoint onPicture = image->mapTo(&view, image->rect().center());
        QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, onPicture);
        QTest::mouseDClick(view.windowHandle(), Qt::RightButton, {}, onPicture);
        const auto inputLines = [&] {
            QStringList kinds;
            for (const std::string& line : pc.lines)
                if (!line.empty() && line.rfind("MOUSE,MOVE,", 0) != 0) // the empty line asks if the PC answers
                    kinds << QString::fromStdString(line.substr(0, line.find(',', 6)));
            return kinds;
        };
        const QStringList expected{"MOUSE,CLICK", "MOUSE,DBLCLICK", "MOUSE,RCLICK", "MOUSE,RCLICK"};
        QTRY_COMPARE_WITH_TIMEOUT(inputLines().join(" "), expected.join(" "), 30000);
        QTest::qWait(300);
        QCOMPARE(inputLines().join(" "), expected.join(" "));
    }

    // "Hilfe" opens the screens' topic through the program's opener, and is disabled without one.
    void helpOpensTheScreensTopic()
    {
        testing::RecordingHelpOpener help;
        TScreenShotViewGridDlg grid(*main);
        TBigImageViewDlg view(*main);
        auto* gridHelp = grid.findChild<QPushButton*>("HelpButton");
        auto* viewHelp = view.findChild<QPushButton*>("HelpButton");
        QVERIFY(!gridHelp->isEnabled());
        QVERIFY(!viewHelp->isEnabled());
        grid.setHelpOpener(helpTopicOpener(help));
        view.setHelpOpener(helpTopicOpener(help));
        gridHelp->click();
        viewHelp->click();
        QCOMPARE(help.opened, (std::vector<std::string>{"aktuellebildschirminhalte", "aktuellebildschirminhalte"}));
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
