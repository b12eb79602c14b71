// The master's screens: stream intake with its sender check and routing, the thumbnail grid,
// the big view's remote-input lines and the teacher's messages, against real sockets on
// loopback (fake pupil PCs) and a real SQLite database.
#include "FakePupilPc.h"
#include "TestDatabases.h"

#include "common/BlockParser.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/LineParser.h"
#include "master/core/TMainObject.h"
#include "master/tests/support/Seed.h"
#include "master/core/screens/BigImageView.h"
#include "master/core/server/ImageIntake.h"
#include "master/core/screens/MessageSender.h"
#include "master/core/screens/PupilScreenPoint.h"
#include "master/core/screens/ScreenShotGrid.h"
#include "platform/JpegCodec.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::ScriptedPrompt;

namespace {
constexpr int basePort = 48000;
const QString masterAddress = QStringLiteral("127.0.0.80");

// A pupil PC on this test's command port.
class FakePupilPc : public test::FakePupilPc {
public:
    explicit FakePupilPc(const QString& address) : test::FakePupilPc(address, basePort + 1) { QVERIFY(listening()); }
};

QByteArray pictureOf(int width, int height, std::uint8_t red)
{
    Bitmap bitmap(width, height);
    for (std::size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        bitmap.pixels[i] = 0x20;
        bitmap.pixels[i + 1] = 0x40;
        bitmap.pixels[i + 2] = red;
        bitmap.pixels[i + 3] = 0xFF;
    }
    const std::string jpeg = JpegCodec::encode(bitmap, 60);
    return QByteArray(jpeg.data(), qsizetype(jpeg.size()));
}

// Sends one block from `from` to the intake, like a pupil PC after `GiveScreen`.
void sendBlock(const QString& from, const QByteArray& payload, bool wholeBlock = true)
{
    QTcpSocket socket;
    QVERIFY(socket.bind(QHostAddress(from)));
    socket.connectToHost(masterAddress, basePort + 4);
    QVERIFY(socket.waitForConnected(2000));
    std::string bytes = wholeBlock ? encodeBlock(std::string_view(payload.constData(), std::size_t(payload.size())))
                                   : std::string(payload.constData(), std::size_t(payload.size()));
    socket.write(bytes.data(), qint64(bytes.size()));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
}
} // namespace

class ScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<TMainObject> main;

    void signIn(const QString& ident, const QString& room, const QString& sign, const QString& address)
    {
        test::seed::signedIn(main->Connection(),
            {ident, QStringLiteral("2026-12-17 08:00:00"), room, sign, address, QStringLiteral("schueler")});
    }
    void waitForQueue() { QTRY_COMPARE_WITH_TIMEOUT(main->IPClient.pending(), 0, 30000); }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        prompt = std::make_unique<ScriptedPrompt>();
        main = std::make_unique<TMainObject>(home->path(), *prompt);
        main->LoadSettings();
        main->BasePort = basePort;
        main->ImageRep = 0;
        main->SetScreenshotTimer();
        main->OpenDatabase();
        main->SignedInUser.USR_FULLNAME = QStringLiteral("Frau Müller, Klasse 7");
    }
    void cleanup()
    {
        main.reset();
        prompt.reset();
        home.reset();
    }

    void intakeTakesPicturesOnlyFromSignedInPcs();
    void intakeRoutesByTheFlags_data();
    void intakeRoutesByTheFlags();
    void intakeEndsConnectionsWithBadCounts();
    void gridPlacesPanelsInColumns_data();
    void gridPlacesPanelsInColumns();
    void gridAsksEverySignedInPcAndMarksTheUnreachable();
    void gridShowsTheProfilesClientsFirstAndAsksNextTime();
    void bigViewSendsRemoteInputLines();
    void pupilScreenPointThroughThePictureAsDrawn_data();
    void pupilScreenPointThroughThePictureAsDrawn();
    void bigViewSendsNothingBesideThePicture();
    void bigViewTellsWhenThePcDoesNotAnswer();
    void messagesArriveUnchanged();
    void messageTargetsByMode();
    void messageTellsThePcsItDidNotReach();
    void longMessagesAreCutBelowTheLineLimit();
};

void ScreensTest::intakeTakesPicturesOnlyFromSignedInPcs()
{
    signIn("{C1}", "Raum 1", "PC07", "127.0.0.71");
    ImageIntake intake(*main);
    ScreenShotGrid grid(*main);
    grid.setWindowWidth(900);
    grid.ClearGrid();
    intake.receivers().ScreenShot = [&](const QByteArray& block, const QString& address) { grid.ReceiveScreen(block, address); };
    QSignalSpy dropped(&intake, &ImageIntake::dropped);
    QVERIFY(intake.start(QHostAddress(masterAddress)));
    main->ScreenshotIntake = true;

    sendBlock("127.0.0.72", pictureOf(640, 480, 0xF0)); // not signed in
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).toString(), QStringLiteral("127.0.0.72"));
    sendBlock("127.0.0.71", pictureOf(640, 480, 0xF0));
    QTRY_COMPARE(grid.panels().size(), std::size_t(1));
    const ThumbnailPanel& panel = grid.panels()[0];
    QCOMPARE(panel.ClientSign, QStringLiteral("PC07"));
    QCOMPARE(panel.RoomSign, QStringLiteral("Raum 1"));
    QCOMPARE(panel.IP, QStringLiteral("127.0.0.71"));
    QCOMPARE(panel.picture.width, 320); // scaled down on decoding, never below the panel's size
    QVERIFY((panel.picture.rgbAt(100, 100) >> 16) > 0xD0);
    QCOMPARE(dropped.count(), 1);

    // A second picture of the same PC replaces the first in its panel.
    sendBlock("127.0.0.71", pictureOf(640, 480, 0x10));
    QTRY_VERIFY((grid.panels()[0].picture.rgbAt(100, 100) >> 16) < 0x40);
    QCOMPARE(grid.panels().size(), std::size_t(1));
}

void ScreensTest::intakeRoutesByTheFlags_data()
{
    QTest::addColumn<bool>("sittingPlan");
    QTest::addColumn<bool>("bigImage");
    QTest::addColumn<bool>("screenshot");
    QTest::addColumn<bool>("programTree");
    QTest::addColumn<bool>("speedBarMode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no flag") << false << false << false << false << false << "";
    QTest::newRow("seat plan takes it alone") << true << true << true << true << false << "snapshot";
    QTest::newRow("big view and grid") << false << true << true << false << false << "big grid";
    QTest::newRow("speed bar") << false << false << true << false << true << "speedbar";
    QTest::newRow("program tree") << false << false << false << true << false << "tree:127.0.0.71";
}

void ScreensTest::intakeRoutesByTheFlags()
{
    QFETCH(bool, sittingPlan);
    QFETCH(bool, bigImage);
    QFETCH(bool, screenshot);
    QFETCH(bool, programTree);
    QFETCH(bool, speedBarMode);
    QFETCH(QString, expected);
    ImageIntake intake(*main);
    QStringList got;
    auto& r = intake.receivers();
    r.ShowSnapshot = [&](const QByteArray&) { got << "snapshot"; };
    r.BigImage = [&](const QByteArray&, const QString&) { got << "big"; };
    r.ScreenShot = [&](const QByteArray&, const QString&) { got << "grid"; };
    r.SpeedBarScreenShot = [&](const QByteArray&, const QString&) { got << "speedbar"; };
    r.speedBarMode = [&] { return speedBarMode; };
    r.WriteRegistryTree = [&](const QByteArray&, const QString& address) {
        got << "tree:" + address;
        throw std::runtime_error("a receiver's failure stays its own");
    };
    main->SittingPlanIntake = sittingPlan;
    main->BigImageIntake = bigImage;
    main->ScreenshotIntake = screenshot;
    main->ProgramTreeIntake = programTree;
    intake.route("127.0.0.71", QByteArray());
    QCOMPARE(got.join(' '), expected);
}

void ScreensTest::intakeEndsConnectionsWithBadCounts()
{
    signIn("{C1}", "Raum 1", "PC07", "127.0.0.71");
    ImageIntake intake(*main);
    int delivered = 0;
    main->ScreenshotIntake = true;
    intake.receivers().ScreenShot = [&](const QByteArray&, const QString&) { ++delivered; };
    QSignalSpy dropped(&intake, &ImageIntake::dropped);
    QVERIFY(intake.start(QHostAddress(masterAddress)));

    sendBlock("127.0.0.71", QByteArray("\xFF\xFF\xFF\xFE", 4), false);  // negative count
    sendBlock("127.0.0.71", QByteArray("\x7F\x00\x00\x00", 4), false);  // 2 GiB announced
    sendBlock("127.0.0.71", QByteArray("\x00\x00\x00\x10" "abc", 7), false); // cut off
    QTRY_COMPARE(dropped.count(), 3);
    sendBlock("127.0.0.71", QByteArray()); // an empty block is handed on like any other
    QTRY_COMPARE(delivered, 1);
}

void ScreensTest::gridPlacesPanelsInColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QPoint>>("positions");
    QTest::newRow("900 pixels: 4 columns")
        << 900 << QList<QPoint>{{10, 10}, {220, 10}, {430, 10}, {640, 10}, {10, 170}, {220, 170}};
    QTest::newRow("narrower than one column")
        << 100 << QList<QPoint>{{10, 10}, {10, 170}, {10, 330}};
}

void ScreensTest::gridPlacesPanelsInColumns()
{
    QFETCH(int, width);
    QFETCH(QList<QPoint>, positions);
    ScreenShotGrid grid(*main);
    grid.setWindowWidth(width);
    grid.ClearGrid();
    for (int i = 0; i < positions.size(); ++i)
        grid.AddPlaceholderPanel("Raum", QStringLiteral("PC%1").arg(i));
    grid.AddPlaceholderPanel("Raum", "PC0"); // a sign that has a panel gets no second one
    QCOMPARE(grid.panels().size(), std::size_t(positions.size()));
    for (int i = 0; i < positions.size(); ++i) {
        QCOMPARE(QPoint(grid.panels()[std::size_t(i)].x, grid.panels()[std::size_t(i)].y), positions[i]);
        QCOMPARE(grid.panels()[std::size_t(i)].tag, i + 1);
    }
}

void ScreensTest::gridAsksEverySignedInPcAndMarksTheUnreachable()
{
    FakePupilPc pc71("127.0.0.71"), pc73("127.0.0.73");
    signIn("{C1}", "Raum 1", "PC07", "127.0.0.71");
    signIn("{C3}", "Raum 1", "PC03", "127.0.0.73");
    signIn("{C4}", "Raum 1", "PC04", "127.0.0.74"); // nobody listens there
    ScreenShotGrid grid(*main);
    grid.setWindowWidth(900);
    grid.FillProfileBox();
    QCOMPARE(grid.chosenProfile(), ScreenShotGrid::AllClients);

    grid.RequestScreens(); // intake off: nothing happens
    waitForQueue();
    QVERIFY(pc71.lines.empty());

    main->Compress = 35;
    grid.refresh();
    waitForQueue();
    QTRY_COMPARE(pc71.lines, std::vector<std::string>{"GiveScreen,35"});
    QTRY_COMPARE(pc73.lines, std::vector<std::string>{"GiveScreen,35"});
    QCOMPARE(grid.panels().size(), std::size_t(3));
    QStringList signs;
    for (const auto& p : grid.panels())
        signs << p.ClientSign;
    QCOMPARE(signs, QStringList({"PC03", "PC04", "PC07"}));

    grid.ReceiveScreen(pictureOf(400, 300, 0x80), "127.0.0.74");
    QVERIFY(!grid.panels()[1].picture.isNull());
    grid.ShowPlaceholderFor("127.0.0.74"); // as a failed request or a sign-out does
    QVERIFY(grid.panels()[1].picture.isNull());
}

void ScreensTest::gridShowsTheProfilesClientsFirstAndAsksNextTime()
{
    FakePupilPc pc71("127.0.0.71");
    auto& db = main->Connection();
    test::seed::profile(db, "{R1}", "Mathe");
    test::seed::profile(db, "{R2}", "Deutsch");
    test::seed::client(db, "{C1}", "PC07");
    test::seed::client(db, "{C2}", "PC02");
    test::seed::member(db, "{R1}", "{C1}");
    test::seed::member(db, "{R1}", "{C2}");
    signIn("{C1}", "Raum 1", "PC07", "127.0.0.71");

    ScreenShotGrid grid(*main);
    grid.setWindowWidth(900);
    grid.FillProfileBox();
    QCOMPARE(grid.profileEntries(), QStringList({ScreenShotGrid::AllClients, "Deutsch", "Mathe"}));
    main->ScreenshotIntake = true;
    grid.chooseProfile("Mathe");
    waitForQueue();
    QCOMPARE(grid.panels().size(), std::size_t(2));
    QCOMPARE(grid.panels()[0].ClientSign, QStringLiteral("PC02"));
    QVERIFY(pc71.lines.empty());
    grid.RequestScreens(); // the timer's next tick
    waitForQueue();
    QTRY_COMPARE(pc71.lines, std::vector<std::string>{"GiveScreen,50"});
    QCOMPARE(grid.panels().size(), std::size_t(2));
}

void ScreensTest::bigViewSendsRemoteInputLines()
{
    FakePupilPc pc("127.0.0.71");
    std::optional<QPoint> cursor = QPoint(100, 200);
    BigImageView view(*main, [&] { return cursor; });
    view.open("127.0.0.71", "Raum 1", "PC07", pictureOf(320, 240, 0xF0));
    QCOMPARE(view.picture().width, 320);
    QCOMPARE(view.caption(), QStringLiteral("Raum 1 / PC07"));

    view.characterTyped('x'); // before remote control: not kept
    view.startRemoteControl();
    QVERIFY(main->BigImageIntake);
    QTRY_VERIFY(view.connected());
    cursor = QPoint(-5, 300); // a monitor left of the main one
    view.imageClicked();
    view.imagePressed(true, false);
    view.imageDoubleClicked();
    QVERIFY(!view.keyPressed(Qt::Key_A));
    for (char c : std::string("Hallo \"Welt\", ok"))
        view.characterTyped(c);
    QVERIFY(view.keyPressed(Qt::Key_F5));
    QTRY_VERIFY_WITH_TIMEOUT(std::find(pc.lines.begin(), pc.lines.end(), "KEYBOARD,TEXT,\"Hallo \"\"Welt\"\", ok\"") != pc.lines.end(), 30000);

    // The pupil PC's answer replaces the picture, from its own address only.
    view.pictureArrived(pictureOf(640, 480, 0x10), "127.0.0.99");
    QCOMPARE(view.picture().width, 320);
    view.pictureArrived(pictureOf(640, 480, 0x10), "127.0.0.71");
    QCOMPARE(view.picture().width, 640);

    QVERIFY(view.keyPressed(Qt::Key_Escape)); // ends control and is never sent
    QVERIFY(!view.remoteControl());
    QVERIFY(!main->BigImageIntake);
    view.characterTyped('y');
    QVERIFY(view.typedText().empty());
    waitForQueue();
    QTRY_VERIFY_WITH_TIMEOUT(pc.allRead(), 30000); // the last lines may still be on their way

    std::vector<std::string> positioned;
    for (const auto& line : pc.lines)
        if (line.rfind("MOUSE,MOVE", 0) != 0 && !line.empty())
            positioned.push_back(line);
    const std::vector<std::string> expected = {"MOUSE,CLICK,-5,300", "MOUSE,RCLICK,-5,300", "MOUSE,DBLCLICK,-5,300",
                                               "SPEZIAL,F5,-5,300", "KEYBOARD,TEXT,\"Hallo \"\"Welt\"\", ok\""};
    QCOMPARE(positioned, expected);
    // The first line only asks whether the PC answers; the PC drops it.
    QCOMPARE(pc.lines.front(), std::string());
    for (const auto& line : pc.lines)
        QVERIFY(line.find('\x1b') == std::string::npos);
    QCOMPARE(CommandLine::split(expected.back())[2], std::string("Hallo \"Welt\", ok"));
}

void ScreensTest::pupilScreenPointThroughThePictureAsDrawn_data()
{
    QTest::addColumn<QPoint>("inView");
    QTest::addColumn<QRect>("drawn");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("onPicture");
    QTest::addColumn<QPoint>("expected");
    const QSize pupil(1024, 768);
    // Remote control: a 1024x768 screen centred in a 1280x1024 view.
    const QRect centred(128, 128, 1024, 768);
    QTest::newRow("centred, a point of the picture") << QPoint(525, 428) << centred << pupil << true << QPoint(397, 300);
    QTest::newRow("centred, top-left pixel") << QPoint(128, 128) << centred << pupil << true << QPoint(0, 0);
    QTest::newRow("centred, bottom-right pixel") << QPoint(1151, 895) << centred << pupil << true << QPoint(1023, 767);
    QTest::newRow("centred, left of it") << QPoint(127, 300) << centred << pupil << false << QPoint();
    QTest::newRow("centred, above it") << QPoint(300, 127) << centred << pupil << false << QPoint();
    QTest::newRow("centred, right of it") << QPoint(1152, 300) << centred << pupil << false << QPoint();
    QTest::newRow("centred, below it") << QPoint(300, 896) << centred << pupil << false << QPoint();
    // "Original": from the top-left corner of the area, scrolled or not.
    QTest::newRow("original") << QPoint(397, 300) << QRect(0, 0, 1024, 768) << pupil << true << QPoint(397, 300);
    QTest::newRow("original, scrolled by 200,100") << QPoint(197, 200) << QRect(-200, -100, 1024, 768) << pupil << true
                                                    << QPoint(397, 300);
    // Fitted: a 1920x1080 screen shrunk to half in a wider area, centred.
    const QRect half(40, 0, 960, 540);
    QTest::newRow("fitted by half") << QPoint(40 + 100, 270) << half << QSize(1920, 1080) << true << QPoint(200, 540);
    QTest::newRow("fitted, last pixel") << QPoint(999, 539) << half << QSize(1920, 1080) << true << QPoint(1918, 1078);
    QTest::newRow("fitted, in the margin") << QPoint(20, 270) << half << QSize(1920, 1080) << false << QPoint();
    QTest::newRow("fitted to an odd size") << QPoint(332, 249) << QRect(0, 0, 333, 250) << pupil << true
                                           << QPoint(1020, 764);
    QTest::newRow("no picture drawn") << QPoint(0, 0) << QRect() << pupil << false << QPoint();
    QTest::newRow("no pupil screen") << QPoint(0, 0) << QRect(0, 0, 10, 10) << QSize() << false << QPoint();
}

void ScreensTest::pupilScreenPointThroughThePictureAsDrawn()
{
    QFETCH(QPoint, inView);
    QFETCH(QRect, drawn);
    QFETCH(QSize, screen);
    QFETCH(bool, onPicture);
    QFETCH(QPoint, expected);
    const std::optional<QPoint> point = pupilScreenPoint(inView, drawn, screen);
    QCOMPARE(point.has_value(), onPicture);
    if (point)
        QCOMPARE(*point, expected);
}

// A cursor beside the picture moves and clicks nothing on the pupil's PC; a refresh then puts
// the pointer where it was last put, and before any point is known sends nothing.
void ScreensTest::bigViewSendsNothingBesideThePicture()
{
    FakePupilPc pc("127.0.0.71");
    std::optional<QPoint> cursor;
    BigImageView view(*main, [&] { return cursor; });
    view.open("127.0.0.71", "Raum 1", "PC07", pictureOf(320, 240, 0xF0));
    view.startRemoteControl();
    QTRY_VERIFY(view.connected());
    view.imageClicked();
    view.imagePressed(true, false);
    view.imageDoubleClicked();
    QVERIFY(view.keyPressed(Qt::Key_F5));
    QTest::qWait(3 * BigImageView::MoveIntervalMs);
    cursor = QPoint(30, 40);
    QTRY_VERIFY(std::find(pc.lines.begin(), pc.lines.end(), "MOUSE,MOVE,30,40") != pc.lines.end());
    cursor.reset();
    view.imageClicked();
    QVERIFY(view.keyPressed(Qt::Key_F5));
    waitForQueue();
    QTRY_VERIFY_WITH_TIMEOUT(pc.allRead(), 30000);
    std::vector<std::string> lines;
    for (const auto& line : pc.lines)
        if (line != "MOUSE,MOVE,30,40")
            lines.push_back(line);
    QCOMPARE(lines, (std::vector<std::string>{"", "SPEZIAL,F5,30,40"}));
}

void ScreensTest::bigViewTellsWhenThePcDoesNotAnswer()
{
    BigImageView view(*main, [] { return QPoint(1, 1); });
    view.open("127.0.0.74", "Raum 1", "PC04", QByteArray());
    QVERIFY(view.picture().isNull());
    QSignalSpy information(&view, &BigImageView::information);
    view.startRemoteControl();
    QTRY_COMPARE(information.count(), 1);
    QCOMPARE(information.at(0).at(0).toString(), BigImageView::NoAnswerMessage);
    QVERIFY(!view.connected());
    QVERIFY(main->BigImageIntake); // until Ctrl with a mouse button
    view.imagePressed(false, true);
    QVERIFY(!main->BigImageIntake);
}

void ScreensTest::messagesArriveUnchanged()
{
    FakePupilPc pc("127.0.0.71");
    signIn("{C1}", "Raum 1", "PC07", "127.0.0.71");
    MessageSender sender(*main);
    sender.OpenForClient("{C1}", "Raum 1 / PC07");
    QCOMPARE(sender.targetLabel(), QStringLiteral("An Raum 1 / PC07"));
    QCOMPARE(sender.senderLabel(), QStringLiteral("Frau Müller, Klasse 7"));
    const QString text = QStringLiteral("Bitte \"Speichern\" drücken, dann warten.\nZweite Zeile");
    QCOMPARE(sender.SendMessages(text), QStringList{"127.0.0.71"});
    waitForQueue();
    QTRY_COMPARE(pc.lines.size(), std::size_t(1)); // two lines of text, one command line
    const auto fields = CommandLine::split(pc.lines[0]);
    QCOMPARE(fields.size(), std::size_t(3));
    QCOMPARE(fields[0], std::string("MESSAGE"));
    QCOMPARE(QString::fromStdString(cp1252ToUtf8(fields[1])), QStringLiteral("Frau Müller, Klasse 7"));
    QCOMPARE(QString::fromStdString(cp1252ToUtf8(fields[2])), QString(text).replace('\n', '\r'));
}

void ScreensTest::messageTargetsByMode()
{
    FakePupilPc pc71("127.0.0.71"), pc73("127.0.0.73");
    MessageSender sender(*main);
    const auto rows = [] {
        return std::vector<MessageSender::TreeRow>{{"127.0.0.71", false}, {"127.0.0.73", true}, {"", true}};
    };
    sender.OpenForTree(MessageSender::MarkedClients, rows);
    QCOMPARE(sender.targetLabel(), QStringLiteral("An markierte Benutzer"));
    QCOMPARE(sender.senderLabel(), QStringLiteral("Frau Müller, Klasse 7")); // as the pupils read it
    QCOMPARE(sender.SendMessages("a"), QStringList({"127.0.0.73", ""}));
    sender.OpenForTree(MessageSender::WholeGroup, rows);
    QCOMPARE(sender.SendMessages("b"), QStringList({"127.0.0.71", "127.0.0.73", ""}));
    sender.OpenForTree(MessageSender::AllConnected, rows);
    QCOMPARE(sender.SendMessages("c"), QStringList()); // nobody signed in
    signIn("{C1}", "Raum 1", "PC07", "127.0.0.71");
    QCOMPARE(sender.SendMessages(""), QStringList()); // an empty memo sends nothing
    QCOMPARE(sender.SendMessages("d"), QStringList{"127.0.0.71"});
    sender.OpenForClient("{C9}", "Raum 9 / PC99");
    QCOMPARE(sender.SendMessages("e"), QStringList()); // not signed in
    waitForQueue();
    const std::string who = "MESSAGE," + CommandLine::quote(utf8ToCp1252("Frau Müller, Klasse 7")) + ",";
    QTRY_COMPARE(pc71.lines, (std::vector<std::string>{who + "\"b\"", who + "\"d\""}));
    QTRY_COMPARE(pc73.lines, (std::vector<std::string>{who + "\"a\"", who + "\"b\""}));
}

// PC08 is not listening and PC09 was never signed in: once the lines are out the teacher reads
// which PCs did not get the message; a message that reached every PC says nothing, and one that
// reached none says so.
void ScreensTest::messageTellsThePcsItDidNotReach()
{
    FakePupilPc pc71("127.0.0.71");
    MessageSender sender(*main);
    sender.OpenForTree(MessageSender::WholeGroup, [] {
        return std::vector<MessageSender::TreeRow>{
            {"127.0.0.71", false, "PC07"}, {"127.0.0.72", false, "PC08"}, {"", false, "PC09"}};
    });
    sender.SendMessages("Pause");
    QTRY_COMPARE(prompt->informations.size(), 1);
    QCOMPARE(prompt->informations[0], MessageSender::SentNotAllMessage + QStringLiteral("\r\rNicht erreicht wurden:\rPC08, PC09"));
    QTRY_COMPARE(pc71.lines.size(), std::size_t(1));

    sender.OpenForTree(MessageSender::MarkedClients, [] {
        return std::vector<MessageSender::TreeRow>{{"127.0.0.71", true, "PC07"}, {"127.0.0.72", false, "PC08"}};
    });
    sender.SendMessages("Weiter");
    waitForQueue();
    QTRY_COMPARE(pc71.lines.size(), std::size_t(2));
    QCoreApplication::processEvents();
    QCOMPARE(prompt->informations.size(), 1);

    // A message that reached no PC does not say it was sent.
    sender.OpenForTree(MessageSender::WholeGroup, [] {
        return std::vector<MessageSender::TreeRow>{{"127.0.0.72", false, "PC08"}, {"", false, "PC02"}};
    });
    sender.SendMessages("Niemand da");
    QTRY_COMPARE(prompt->informations.size(), 2);
    QCOMPARE(prompt->informations[1], MessageSender::SentToNoneMessage + QStringLiteral("\r\rNicht erreicht wurden:\rPC02, PC08"));
}

void ScreensTest::longMessagesAreCutBelowTheLineLimit()
{
    FakePupilPc pc("127.0.0.71");
    signIn("{C1}", "Raum 1", "PC07", "127.0.0.71");
    MessageSender sender(*main);
    sender.OpenForClient("{C1}", "Raum 1 / PC07");
    const QString name = main->SignedInUser.USR_FULLNAME;
    const QString quotes(20000, QLatin1Char('"'));
    QVERIFY(!MessageSender::buildLine(name, quotes));
    const int fitting = MessageSender::fittingLength(name, quotes);
    QVERIFY(MessageSender::buildLine(name, quotes.left(fitting)));
    QVERIFY(!MessageSender::buildLine(name, quotes.left(fitting + 1)));
    QVERIFY(MessageSender::buildLine(name, quotes.left(fitting))->size() <= MessageSender::MaxLineBytes + 1);

    sender.SendMessages(quotes);
    waitForQueue();
    QTRY_COMPARE(pc.lines.size(), std::size_t(1)); // the pupil PC's reader took it as one line
    QCOMPARE(CommandLine::split(pc.lines[0])[2], std::string(std::size_t(fitting), '"'));
}

QTEST_GUILESS_MAIN(ScreensTest)
#include "ScreensTest.moc"
