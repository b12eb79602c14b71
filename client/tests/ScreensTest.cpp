// The pupil PC's screen commands against a private 1024x768 Xvfb and a fake master that listens
// on `ImagePort` like the real one.
#include "client/core/ClientAgent.h"
#include "client/core/RemoteInput.h"
#include "client/core/ScreenCommands.h"
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "platform/KeyStore.h"
#include "client/core/ScreenSender.h"
#include "client/core/TeacherMessage.h"
#include "common/BlockParser.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/KeyboardLine.h"
#include "platform/JpegCodec.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/XvfbServer.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11SyntheticInput.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;
using namespace varnel::client;
using varnel::testing::X11ProbeWindow;
using varnel::testing::XvfbServer;

namespace {
const QString masterHost = QStringLiteral("127.0.0.70");
constexpr quint16 imagePort = 48004;

// Collects the blocks that arrive on the fake master's `ImagePort`, one per connection.
class FakeImagePort : public QObject {
public:
    explicit FakeImagePort(quint16 port = imagePort)
    {
        QVERIFY(server.listen(QHostAddress(masterHost), port));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto parser = std::make_shared<BlockParser>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, parser] {
                    const QByteArray bytes = socket->readAll();
                    parser->feed(std::string_view(bytes.constData(), std::size_t(bytes.size())));
                    while (auto block = parser->takeBlock())
                        blocks.push_back(*block);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QTcpServer server;
    std::vector<std::string> blocks;
};

std::string cp1252(const char* utf8) { return utf8ToCp1252(utf8); }
} // namespace

class ScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { server = std::make_unique<XvfbServer>(1024, 768); }
    void cleanupTestCase() { server.reset(); }

    void giveScreenSendsABaselineJpegOfTheWholeScreen();
    void giveScreenQualityItem_data();
    void giveScreenQualityItem();
    void aPictureWithoutMasterIsDropped();
    void clickReachesTheWindowAndAnswersWithAPicture();
    void inputLinesAndTheirPictures_data();
    void inputLinesAndTheirPictures();
    void keyboardTypesThroughTheGermanLayout();
    void keyboardLinesLeaveNoKeyDown_data();
    void keyboardLinesLeaveNoKeyDown();
    void messageItemsArriveUnchanged();
    void commandsThroughTheAgentsCommandServer();

private:
    std::unique_ptr<ScreenSender> makeSender()
    {
        const std::string display = server->name();
        return std::make_unique<ScreenSender>([display] { return std::make_unique<X11ScreenCapture>(display); });
    }
    RemoteInput::InputFactory inputFactory()
    {
        const std::string display = server->name();
        return [display] { return std::make_unique<X11SyntheticInput>(display); };
    }
    std::unique_ptr<XvfbServer> server;
};

void ScreensTest::giveScreenSendsABaselineJpegOfTheWholeScreen()
{
    X11ProbeWindow rectangle(server->name(), 200, 150, 300, 200, 0xE01020);
    FakeImagePort master;
    auto sender = makeSender();
    QSignalSpy sent(sender.get(), &ScreenSender::pictureSent);

    sender->GiveScreen(ScreenSender::qualityFromField("60"), masterHost, imagePort);
    QTRY_COMPARE(master.blocks.size(), std::size_t(1));
    QCOMPARE(sent.count(), 1);

    QTemporaryDir folder;
    const QString file = folder.filePath("screen.jpg");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(master.blocks[0].data(), qint64(master.blocks[0].size()));
    out.close();
    QProcess identify;
    identify.start("identify", {"-format", "%w %h %Q %m", file});
    QVERIFY(identify.waitForFinished());
    QCOMPARE(identify.readAllStandardOutput(), QByteArray("1024 768 60 JPEG"));
    QVERIFY(master.blocks[0].find("\xFF\xC0") != std::string::npos); // baseline frame
    QCOMPARE(master.blocks[0].substr(6, 4), std::string("JFIF"));

    const Bitmap picture = JpegCodec::decode(master.blocks[0]);
    const auto isRed = [](std::uint32_t rgb) { return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x50; };
    QVERIFY(isRed(picture.rgbAt(350, 250)));
    QVERIFY(isRed(picture.rgbAt(205, 155)));
    QVERIFY(isRed(picture.rgbAt(494, 344)));
    QVERIFY(!isRed(picture.rgbAt(195, 145)));
    QVERIFY(!isRed(picture.rgbAt(505, 355)));
}

void ScreensTest::giveScreenQualityItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("quality");
    QTest::newRow("number") << "75" << 75;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("above 100") << "300" << 300;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("missing") << "" << 60;
    QTest::newRow("text") << "abc" << 60;
    QTest::newRow("number and text") << "60x" << 60;
    QTest::newRow("beyond 32 bits") << "4294967356" << 60;
}

void ScreensTest::giveScreenQualityItem()
{
    QFETCH(QString, item);
    QFETCH(int, quality);
    QCOMPARE(ScreenSender::qualityFromField(item.toStdString()), quality);
}

void ScreensTest::aPictureWithoutMasterIsDropped()
{
    auto sender = makeSender();
    QSignalSpy dropped(sender.get(), &ScreenSender::pictureDropped);
    sender->GiveScreen(60, masterHost, imagePort); // nobody listens
    QTRY_COMPARE(dropped.count(), 1);
}

void ScreensTest::clickReachesTheWindowAndAnswersWithAPicture()
{
    X11ProbeWindow probe(server->name(), 50, 150, 200, 100, 0xFFFFFF);
    FakeImagePort master;
    auto sender = makeSender();
    RemoteInput remote(inputFactory(), [&] { sender->GiveScreen(60, masterHost, imagePort); });

    remote.run(CommandLine::split("MOUSE,CLICK,100,200"));
    const auto click = probe.nextClick();
    QVERIFY(click);
    QCOMPARE(click->button, 1);
    QCOMPARE(click->rootX, 100);
    QCOMPARE(click->rootY, 200);
    QTRY_COMPARE(master.blocks.size(), std::size_t(1));
    QCOMPARE(JpegCodec::decode(master.blocks[0]).width, 1024);
}

void ScreensTest::inputLinesAndTheirPictures_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("button");   // expected at the probe, 0: none
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("pictures"); // asked for afterwards
    QTest::addColumn<int>("cursorX");  // -1: not checked
    QTest::newRow("move") << "MOUSE,MOVE,120,210" << 0 << 0 << 0 << 120;
    QTest::newRow("right click") << "MOUSE,RCLICK,130,220" << 3 << 1 << 1 << 130;
    QTest::newRow("double click") << "MOUSE,DBLCLICK,140,230" << 1 << 2 << 1 << 140;
    QTest::newRow("refresh") << "SPEZIAL,F5,150,240" << 0 << 0 << 1 << 150;
    QTest::newRow("x not a number") << "MOUSE,CLICK,1x,200" << 0 << 0 << 0 << -1;
    QTest::newRow("y missing") << "MOUSE,CLICK,100" << 0 << 0 << 0 << -1;
    QTest::newRow("unknown action") << "MOUSE,WHEEL,100,200" << 0 << 0 << 0 << -1;
}

void ScreensTest::inputLinesAndTheirPictures()
{
    QFETCH(QString, line);
    QFETCH(int, button);
    QFETCH(int, clicks);
    QFETCH(int, pictures);
    QFETCH(int, cursorX);
    X11ProbeWindow probe(server->name(), 50, 150, 200, 100, 0xFFFFFF);
    int asked = 0;
    RemoteInput remote(inputFactory(), [&] { ++asked; });
    remote.run(CommandLine::split(line.toStdString()));
    for (int i = 0; i < clicks; ++i) {
        const auto click = probe.nextClick();
        QVERIFY(click);
        QCOMPARE(click->button, button);
        QCOMPARE(click->rootX, cursorX);
    }
    QVERIFY(!probe.nextClick(100));
    // A timer that expires after the input's own picture timer: Qt serves expired timers in
    // the order they expire, so the picture has been asked for when this one fires.
    QTimer after;
    after.setTimerType(Qt::PreciseTimer);
    after.setSingleShot(true);
    QSignalSpy fired(&after, &QTimer::timeout);
    after.start(RemoteInput::DoubleClickWaitMs + 100);
    QVERIFY(fired.wait(30000));
    QCOMPARE(asked, pictures);
    if (cursorX >= 0)
        QCOMPARE(probe.pointer().x, cursorX);
}

void ScreensTest::keyboardTypesThroughTheGermanLayout()
{
    QVERIFY(server->setKeyboardLayout("de"));
    X11ProbeWindow probe(server->name(), 0, 0, 100, 100, 0xFFFFFF);
    probe.focus();
    int asked = 0;
    RemoteInput remote(inputFactory(), [&] { ++asked; });

    // As the master sends it: the typed text as one quoted field, bytes of cp1252.
    std::string text = cp1252("Straße Äpfel @ Welt {x} [1] \\ ~ | € µ \"q\", 2·3 ");
    text += "\xFA" "a" "\xFB"; // Shift held around a plain 'a'
    text += "\xF1";            // End
    text += "\xE4";            // 228: F1, not 'ä'
    text += "\r";
    remote.run(CommandLine::split("KEYBOARD,KEY," + CommandLine::quote(text)));
    QCOMPARE(QString::fromStdString(probe.typedText()),
             QString::fromUtf8("Straße Äpfel @ Welt {x} [1] \\ ~ | € µ \"q\", 2·3 A<End><F1><Return>"));
    QTRY_COMPARE(asked, 1);
    QVERIFY(server->setKeyboardLayout("us"));
}

void ScreensTest::keyboardLinesLeaveNoKeyDown_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("layout");
    const auto text = [](const char* utf8) {
        return QByteArray::fromStdString(CommandLine::commaText(keyboard_line::textFields(cp1252(utf8))));
    };
    // The characters 228..255 that the byte map takes for keys, as far as the German layout has them.
    QTest::newRow("text: umlauts") << text("Grüße, Äpfel & Öl: äöü ÄÖÜ ß æø µ @€") << QString::fromUtf8("Grüße, Äpfel & Öl: äöü ÄÖÜ ß æø µ @€") << QStringLiteral("de");
    // A "us" keymap has no key for them: they are typed on keys the map leaves empty.
    QTest::newRow("text: umlauts on a us keymap") << text("Grüße, Äpfel & Öl: äöü ÄÖÜ ß €") << QString::fromUtf8("Grüße, Äpfel & Öl: äöü ÄÖÜ ß €") << QStringLiteral("us");
    QTest::newRow("key: umlauts on a us keymap") << QByteArray("KEYBOARD,KEY,\xC4pfel\xD6\xDC\xDF") << QString::fromUtf8("ÄpfelÖÜß") << QStringLiteral("us");
    QTest::newRow("text: keys of control bytes") << text("a\bb\tc\rd\ne\x1b\x7f\x01\x11x")
                                                 << "a<BackSpace>b<Tab>c<Return>de<Escape><Delete>x" << QStringLiteral("de");
    QTest::newRow("text: bytes without a character") << text("") + "\x81\x8D\x8F\x90\x9D" << "" << QStringLiteral("de");
    QTest::newRow("key: Ctrl left down") << QByteArray("KEYBOARD,KEY,\xFC") << "" << QStringLiteral("de");
    QTest::newRow("key: Shift left down") << QByteArray("KEYBOARD,KEY,\xFA" "a") << "A" << QStringLiteral("de");
    QTest::newRow("key: Alt left down") << QByteArray("KEYBOARD,KEY,\xFE") << "" << QStringLiteral("de");
    QTest::newRow("key: every modifier down") << QByteArray("KEYBOARD,KEY,\xFA\xFC\xFE") << "" << QStringLiteral("de");
    QTest::newRow("key: held and released") << QByteArray("KEYBOARD,KEY,\xFA" "b\xFB" "c") << "Bc" << QStringLiteral("de");
}

void ScreensTest::keyboardLinesLeaveNoKeyDown()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, typed);
    QFETCH(QString, layout);
    QVERIFY(server->setKeyboardLayout(layout.toStdString()));
    X11ProbeWindow probe(server->name(), 0, 0, 100, 100, 0xFFFFFF);
    probe.focus();
    int asked = 0;
    RemoteInput remote(inputFactory(), [&] { ++asked; });
    remote.run(CommandLine::split(line.toStdString()));
    QCOMPARE(QString::fromStdString(probe.typedText()), typed);
    QCOMPARE(probe.keysDown(), std::vector<std::string>{});
    QTRY_COMPARE(asked, 1);
    QVERIFY(server->setKeyboardLayout("us"));
}

void ScreensTest::messageItemsArriveUnchanged()
{
    // Sender and text quoted with inner quotes doubled, a line break as a lone CR.
    const std::string line = "MESSAGE," + CommandLine::quote(cp1252("Frau Müller, Klasse 7")) + ","
        + CommandLine::quote(cp1252("Bitte \"Speichern\" drücken,\rdann warten.")) ;
    const TeacherMessage message = TeacherMessage::fromFields(CommandLine::split(line));
    QCOMPARE(message.sender, QString::fromUtf8("Frau Müller, Klasse 7"));
    QCOMPARE(message.text, QString::fromUtf8("Bitte \"Speichern\" drücken,\ndann warten."));
    QCOMPARE(TeacherMessage::fromFields(CommandLine::split("MESSAGE")).text, QString());
}

void ScreensTest::commandsThroughTheAgentsCommandServer()
{
    constexpr int basePort = 48100;
    const QString agentAddress = QStringLiteral("127.0.0.76");
    test::ClientFolder folder(basePort);
    folder.writeIni("VarnelClient.ini", "[CONNECT]\r\nSrvAddress=" + masterHost.toStdString() + "\r\nSrvPort="
                        + std::to_string(basePort) + "\r\nRegister=1\r\n[IDENT]\r\nClientSign=PC 07\r\nClientGUID="
                        + test::ClientFolder::ClientGUID + "\r\n[LOCAL]\r\nLOCALPATH=data\r\n");
    TMainObject settings(folder.path());
    ClientAgentOptions options;
    options.timings.signInIntervalMs = 60 * 60 * 1000; // no sign-in during this test
    options.listenAddress = QHostAddress(agentAddress);
    ClientAgent agent(settings, options);
    const std::string display = server->name();
    ScreenCommands::Devices devices;
    devices.capture = [display] { return std::make_unique<X11ScreenCapture>(display); };
    devices.input = inputFactory();
    devices.registryRoot = folder.path() + "/Registry";
    std::vector<VncServerSettings::Values> applied;
    devices.applyVnc = [&](const VncServerSettings::Values& values) { applied.push_back(values); };
    ScreenCommands commands(agent, devices);
    std::vector<TeacherMessage> messages;
    commands.setMessagePresenter([&](const TeacherMessage& message) { messages.push_back(message); });
    agent.firstActivation();
    QVERIFY(agent.serversListening());

    FakeImagePort master(quint16(basePort + 4));
    X11ProbeWindow probe(server->name(), 50, 150, 200, 100, 0xFFFFFF);
    QTcpSocket connection;
    QVERIFY(connection.bind(QHostAddress(masterHost)));
    connection.connectToHost(agentAddress, quint16(basePort + 1));
    QVERIFY(connection.waitForConnected(2000));
    const auto sendLine = [&](const std::string& line) {
        const std::string bytes = line + "\r\n";
        connection.write(bytes.data(), qint64(bytes.size()));
    };

    sendLine("GiveScreen,45");
    QTRY_COMPARE(master.blocks.size(), std::size_t(1));
    QCOMPARE(settings.jpegQuality, 45);
    sendLine("MOUSE,CLICK,100,200");
    QTRY_COMPARE(master.blocks.size(), std::size_t(2));
    const auto click = probe.nextClick();
    QVERIFY(click);
    QCOMPARE(click->rootX, 100);
    QCOMPARE(settings.jpegQuality, 60);

    // What the master sends when the teacher types "Grüße": the characters, and no key left down.
    QVERIFY(server->setKeyboardLayout("de"));
    probe.focus();
    sendLine(CommandLine::commaText(keyboard_line::textFields(cp1252("Grüße"))));
    QTRY_COMPARE(master.blocks.size(), std::size_t(3));
    QCOMPARE(QString::fromStdString(probe.typedText()), QString::fromUtf8("Grüße"));
    QCOMPARE(probe.keysDown(), std::vector<std::string>{});
    QVERIFY(server->setKeyboardLayout("us"));

    sendLine("MESSAGE," + CommandLine::quote(cp1252("Frau Müller, 7a")) + ","
             + CommandLine::quote(cp1252("Zeile 1\rZeile 2 mit \"Zitat\", Komma")));
    QTRY_COMPARE(messages.size(), std::size_t(1));
    QCOMPARE(messages[0].sender, QString::fromUtf8("Frau Müller, 7a"));
    QCOMPARE(messages[0].text, QString::fromUtf8("Zeile 1\nZeile 2 mit \"Zitat\", Komma"));

    for (const char* line : {"SetVNCValues,START,57000", "SetVNCValues,PORT,5901", "SetVNCValues,UNLOCK,5901",
                             "SetVNCValues", "SetVNCValues,PORT,x"})
        sendLine(line);
    QTRY_COMPARE(applied.size(), std::size_t(3));
    QCOMPARE(applied[0].port, 5901);
    QVERIFY(!applied[1].passwordRequired);
    QCOMPARE(applied[2].port, 5900);
    const KeyStore store((folder.path() + "/Registry").toStdString());
    for (const char* hive : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
        const auto key = store.open(std::string(hive) + "\\SOFTWARE\\REALVNC\\WINVNC4", false);
        QVERIFY(key);
        QCOMPARE(key->readString("SecurityTypes"), std::optional<std::string>("None"));
        QCOMPARE(key->readInteger("PortNumber"), std::optional<std::int32_t>(5900));
    }
}

QTEST_GUILESS_MAIN(ScreensTest)
#include "ScreensTest.moc"
