// The VNC window against real x11vnc servers on a private Xvfb (with a password file and with
// -nopw), a recording proxy in front of one, and a hand-made RFB server for the handshakes
// x11vnc cannot be made to offer: "VarnelVNC.INI", the picture, relayed input, the requested
// encoding and pixel format, and every failure path.
#include "FakePupilPc.h"
#include "TestDatabases.h"

#include "master/core/TMainObject.h"
#include "master/core/vnc/TVNCControlWindowLogic.h"
#include "master/core/vnc/VncViewerSettings.h"
#include "master/ui/TVNCControlWindowDlg.h"
#include "master/ui/screens/TScreenShotViewGridDlg.h"
#include "master/ui/screens/TZEMPicturePanel.h"
#include "master/ui/VncViewerWidget.h"
#include "platform/JpegCodec.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/XvfbServer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace varnel;
using namespace varnel::master;

namespace {

// This test's ports: x11vnc servers from 48700, the proxy and the hand-made server from 48760,
// a port nothing listens on at 48799, and the pupil PC's command port at 48781.
constexpr int FirstVncPort = 48700;
constexpr int ProxyPort = 48760;
constexpr int FakeServerPort = 48761;
constexpr int DeadPort = 48799;
constexpr int BasePort = 48780;
const QString Password = QStringLiteral("Tafel#42");
constexpr unsigned long ProbeColour = 0x20C040;
constexpr int ProbeX = 200, ProbeY = 150, ProbeWidth = 200, ProbeHeight = 100;

int nextVncPort = FirstVncPort;

// An x11vnc on the display, with the password file or without a password.
class X11Vnc {
public:
    X11Vnc(const std::string& display, const QString& passwordFile)
        : port(nextVncPort++)
    {
        QStringList arguments{"-display", QString::fromStdString(display), "-rfbport", QString::number(port), "-localhost",
                              "-forever", "-shared", "-norc", "-nocursor"};
        arguments << (passwordFile.isEmpty() ? QStringList{"-nopw"} : QStringList{"-passwdfile", passwordFile});
        process.start(QStringLiteral("x11vnc"), arguments);
        QVERIFY(process.waitForStarted());
        // x11vnc prints "PORT=<n>" once it listens.
        QTRY_VERIFY_WITH_TIMEOUT((stdoutText += process.readAllStandardOutput()).contains("PORT="), 15000);
    }
    ~X11Vnc()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }
    QByteArray log() { return stderrText += process.readAllStandardError(); }

    const int port;
    QProcess process;

private:
    QByteArray stdoutText, stderrText;
};

// Passes one connection through to a server and keeps what the viewer sent.
class RecordingProxy : public QObject {
public:
    explicit RecordingProxy(int targetPort) : target(targetPort)
    {
        QVERIFY(server.listen(QHostAddress::LocalHost, quint16(ProxyPort)));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* viewer = server.nextPendingConnection();
            auto* upstream = new QTcpSocket(viewer);
            upstream->connectToHost(QHostAddress::LocalHost, quint16(target));
            connect(viewer, &QTcpSocket::readyRead, upstream, [this, viewer, upstream] {
                const QByteArray bytes = viewer->readAll();
                fromViewer += bytes;
                upstream->write(bytes);
            });
            connect(upstream, &QTcpSocket::readyRead, viewer, [viewer, upstream] { viewer->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, viewer, &QTcpSocket::disconnectFromHost);
        });
    }

    struct ClientMessages {
        int shared = -1;
        int bitsPerPixel = 0;
        QList<qint32> encodings;
        QList<QByteArray> clipboard;
        QList<QPoint> pointer; // where each PointerEvent points
    };
    // The viewer's side after "None" security (RFB 3.8): version, security type, ClientInit, then
    // its messages; the first SetPixelFormat and SetEncodings are read.
    ClientMessages parse() const
    {
        ClientMessages result;
        const QByteArray& b = fromViewer;
        if (b.size() < 14)
            return result;
        result.shared = quint8(b[13]);
        auto u16 = [&](int at) { return int(quint8(b[at])) << 8 | quint8(b[at + 1]); };
        auto s32 = [&](int at) { return qint32(quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 | quint8(b[at + 3])); };
        for (int at = 14; at < b.size();) {
            switch (quint8(b[at])) {
            case 0: // SetPixelFormat
                if (at + 20 > b.size())
                    return result;
                if (!result.bitsPerPixel)
                    result.bitsPerPixel = quint8(b[at + 4]);
                at += 20;
                break;
            case 2: { // SetEncodings
                if (at + 4 > b.size())
                    return result;
                const int count = u16(at + 2);
                if (at + 4 + 4 * count > b.size())
                    return result;
                if (result.encodings.isEmpty())
                    for (int i = 0; i < count; ++i)
                        result.encodings << s32(at + 4 + 4 * i);
                at += 4 + 4 * count;
                break;
            }
            case 3: at += 10; break; // FramebufferUpdateRequest
            case 4: at += 8; break;  // KeyEvent
            case 5:                  // PointerEvent
                if (at + 6 > b.size())
                    return result;
                result.pointer << QPoint(u16(at + 2), u16(at + 4));
                at += 6;
                break;
            case 6: {                // ClientCutText
                if (at + 8 > b.size())
                    return result;
                const int length = int(s32(at + 4));
                if (length < 0 || at + 8 + length > b.size())
                    return result;
                result.clipboard << b.mid(at + 8, length);
                at += 8 + length;
                break;
            }
            default: return result;
            }
        }
        return result;
    }

private:
    int target;
    QTcpServer server;
    QByteArray fromViewer;
};

// An RFB 3.8 server that offers `securityTypes` and, for VncAuth, sends a challenge.
class HandMadeServer : public QObject {
public:
    explicit HandMadeServer(QByteArray securityTypes) : types(std::move(securityTypes))
    {
        QVERIFY(server.listen(QHostAddress::LocalHost, quint16(FakeServerPort)));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* viewer = server.nextPendingConnection();
            viewer->write("RFB 003.008\n");
            connect(viewer, &QTcpSocket::readyRead, viewer, [this, viewer] {
                received += viewer->readAll();
                if (received.size() == 12) {
                    viewer->write(QByteArray(1, char(types.size())) + types);
                } else if (received.size() == 13 && received[12] == char(2)) {
                    viewer->write(QByteArray(16, 'c')); // the VncAuth challenge
                }
            });
        });
    }
    QByteArray received;

private:
    QByteArray types;
    QTcpServer server;
};

void writeIni(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("[SETTINGS]\r\n" + text).toUtf8());
}

} // namespace

class VncViewerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::XvfbServer> display;
    std::unique_ptr<testing::X11ProbeWindow> probe;
    QTemporaryDir folder;
    QString passwordFile;

    struct Window {
        QTemporaryDir home;
        test::ScriptedPrompt prompt;
        std::unique_ptr<TMainObject> main;
        std::unique_ptr<TVNCControlWindowDlg> dialog;
        Window()
        {
            main = std::make_unique<TMainObject>(home.path(), prompt);
            main->BasePort = BasePort;
            dialog = std::make_unique<TVNCControlWindowDlg>(*main);
            dialog->resize(1000, 750); // the 800x600 screen scaled by 1.25
        }
        QString iniPath() const { return home.filePath(VncViewerSettings::FileName); }
        TVNCControlWindowLogic& logic() { return dialog->logic(); }
        int page() { return dialog->findChild<QStackedWidget*>("PageControl1")->currentIndex(); }
        VncViewerWidget* viewer() { return dialog->findChild<VncViewerWidget*>("vnc"); }
        void open(int port, const QString& iniText)
        {
            writeIni(iniPath(), QStringLiteral("Port=%1\r\n").arg(port) + iniText);
            logic().OpenVncWindow(QStringLiteral("127.0.0.1"), QStringLiteral("PC07"), QStringLiteral("Raum 3"));
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            QVERIFY(logic().vnc().state() != VncConnection::State::Closed);
        }
        bool connected() { return logic().vnc().state() == VncConnection::State::Connected; }
        unsigned pixel(int x, int y)
        {
            unsigned rgb = 0;
            // Never waits for the session: the proxy that feeds it runs on this thread.
            logic().vnc().tryWithFrame([&](const VncFrame& frame) { rgb = frame.rgbAt(x, y); });
            return rgb;
        }
        // The text of the message box, once one is shown.
        QString message()
        {
            if (!QTest::qWaitFor([&] { return dialog->messageBox() != nullptr; }, 20000))
                return {};
            return dialog->messageBox()->text();
        }
        QPoint widgetPointOf(int x, int y)
        {
            const QRect area = viewer()->pictureArea();
            return QPoint(area.x() + int((x + 0.5) * area.width() / 800), area.y() + int((y + 0.5) * area.height() / 600));
        }
    };

    static bool near(unsigned a, unsigned b, int tolerance)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    }

private slots:
    void initTestCase()
    {
        display = std::make_unique<testing::XvfbServer>(800, 600, 180, 189);
        probe = std::make_unique<testing::X11ProbeWindow>(display->name(), ProbeX, ProbeY, ProbeWidth, ProbeHeight, ProbeColour);
        passwordFile = folder.filePath("WinVNC4.passwd");
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Password.toUtf8() + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void cleanupTestCase()
    {
        probe.reset();
        display.reset();
    }

    void settingsFileGivesTheDefaultsWithoutAFile()
    {
        const VncViewerSettings s = VncViewerSettings::read(folder.filePath("missing.INI"));
        QVERIFY(!s.coedc);
        QVERIFY(!s.primaryEncoding()); // the viewer keeps its own codec
        QCOMPARE(s.bitsPerPixel(), 32);
        QVERIFY(!s.Shared && s.Keys && s.Mouse && !s.Local && !s.Server && s.Bell && !s.Drawing && s.Frames);
        QCOMPARE(s.ScrollDelay, 1000);
        QCOMPARE(s.FramesDelay, 0);
        QCOMPARE(s.Port, 5900);
        QVERIFY(s.PASSWORD.isEmpty());
    }

    void settingsFileTranslatesCodecAndColourDepth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding"); // -1: the viewer's own
        QTest::addColumn<int>("bits");
        QTest::newRow("Hextile, 8 bit") << "coedc=0\r\ncolordepth=0" << 5 << 8;
        QTest::newRow("CoRRE, 16 bit") << "coedc=1\r\ncolordepth=1" << 4 << 16;
        QTest::newRow("RRE, 32 bit") << "coedc=2\r\ncolordepth=2" << 2 << 32;
        QTest::newRow("RAW") << "coedc=3" << 0 << 32;
        QTest::newRow("CopyRect") << "coedc=4" << 1 << 32;
        QTest::newRow("out of the list") << "coedc=7\r\ncolordepth=9" << -1 << 32;
        QTest::newRow("not a number") << "coedc=hextile\r\ncolordepth=x" << -1 << 32;
    }
    void settingsFileTranslatesCodecAndColourDepth()
    {
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(int, bits);
        const QString path = folder.filePath("codec.INI");
        writeIni(path, text);
        const VncViewerSettings s = VncViewerSettings::read(path);
        QCOMPARE(s.primaryEncoding().value_or(-1), encoding);
        QCOMPARE(s.bitsPerPixel(), bits);
    }

    void settingsFileKeepsThePasswordProtectedAndAcceptsClearText()
    {
        const QString path = folder.filePath("written.INI");
        writeIni(path, "Custom=kept\r\n");
        VncViewerSettings s;
        s.coedc = 1;
        s.Shared = true;
        s.Keys = false;
        s.FramesDelay = 250;
        s.Port = 5901;
        s.PASSWORD = Password;
        s.write(path);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains(Password.toUtf8()));
        QVERIFY(text.contains("PASSWORD=VNCOBF1:"));
        QVERIFY(text.contains("Custom=kept"));
        struct stat info {};
        QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);

        const VncViewerSettings back = VncViewerSettings::read(path);
        QCOMPARE(back.PASSWORD, Password);
        QCOMPARE(back.coedc.value_or(-1), 1);
        QVERIFY(back.Shared && !back.Keys);
        QCOMPARE(back.FramesDelay, 250);
        QCOMPARE(back.Port, 5901);

        writeIni(path, "PASSWORD=" + Password);
        QCOMPARE(VncViewerSettings::read(path).PASSWORD, Password);
        writeIni(path, "PASSWORD=VNCOBF1:!!not base64");
        const VncViewerSettings damaged = VncViewerSettings::read(path);
        QVERIFY(damaged.PASSWORD.isEmpty());
        QVERIFY(damaged.passwordDamaged);
    }

    void settingsOutOfRangeFallBackToTheDefaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("past the ports") << "Port=99999999\r\nScrollDelay=50\r\nFramesDelay=-1\r\ncolordepth=-1";
        QTest::newRow("port 0") << "Port=0\r\nScrollDelay=2000000\r\nFramesDelay=100000000\r\ncolordepth=3";
        // A password line of 8 MiB is skipped as it is read, and the lines after it still count.
        QTest::newRow("overlong password") << "PASSWORD=" + QString(8 << 20, QLatin1Char('x')) + "\r\nPort=70000";
    }
    void settingsOutOfRangeFallBackToTheDefaults()
    {
        QFETCH(QString, text);
        const QString path = folder.filePath("range.INI");
        writeIni(path, text);
        const VncViewerSettings s = VncViewerSettings::read(path);
        QCOMPARE(s.Port, 5900);
        QCOMPARE(s.ScrollDelay, 1000);
        QCOMPARE(s.FramesDelay, 0);
        QCOMPARE(s.bitsPerPixel(), 32);
        QVERIFY(s.PASSWORD.isEmpty());
        writeIni(path, "Port=65535\r\nScrollDelay=100\r\nFramesDelay=99999999\r\ncolordepth=1");
        const VncViewerSettings edges = VncViewerSettings::read(path);
        QCOMPARE(edges.Port, 65535);
        QCOMPARE(edges.ScrollDelay, 100);
        QCOMPARE(edges.FramesDelay, 99999999);
        QCOMPARE(edges.bitsPerPixel(), 16);
    }

    void thumbnailEntryStartsTheServerAndOpensTheWindowASecondLater()
    {
        Window window;
        test::FakePupilPc pupil(QStringLiteral("127.0.0.82"), quint16(BasePort + 1));
        QVERIFY(pupil.listening());
        TScreenShotViewGridDlg grid(*window.main);
        // Connected as the screen windows do; an entry that no window answers stays disabled.
        connect(&grid, &TScreenShotViewGridDlg::vncRequested, &window.logic(), &TVNCControlWindowLogic::StartAndOpen);
        grid.logic().setWindowWidth(900);
        Bitmap bitmap(64, 48);
        const std::string jpeg = JpegCodec::encode(bitmap, 60);
        grid.logic().ReceiveScreen(QByteArray(jpeg.data(), qsizetype(jpeg.size())), QStringLiteral("127.0.0.82"));
        QCOMPARE(grid.panelWidgets().size(), std::size_t(1));
        QVERIFY(grid.panelWidgets()[0]->VNCControlItem->isEnabled());
        QSignalSpy shown(&window.logic(), &TVNCControlWindowLogic::showRequested);

        QElapsedTimer clock;
        clock.start();
        grid.panelWidgets()[0]->VNCControlItem->trigger();
        QTRY_COMPARE(pupil.lines.size(), std::size_t(1));
        QCOMPARE(pupil.lines[0], std::string("SetVNCValues,START,57000"));
        QVERIFY(shown.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 30000);
        QVERIFY(clock.elapsed() >= TVNCControlWindowLogic::StartWaitMs);
        QCOMPARE(window.logic().ip(), QStringLiteral("127.0.0.82"));
        window.dialog->reject();
    }

    void showsThePupilScreenAndRelaysClicksAndKeys()
    {
        X11Vnc server(display->name(), passwordFile);
        Window window;
        window.open(server.port, "PASSWORD=" + VncViewerSettings::protectPassword(Password));
        QTRY_VERIFY_WITH_TIMEOUT(window.connected(), 10000);
        QCOMPARE(window.page(), int(TVNCControlWindowLogic::ShowVNC));
        QCOMPARE(window.dialog->windowTitle(), QStringLiteral("VNC Kontrolle über Gruppe Raum 3 | Arbeitsplatz PC07 | Adresse 127.0.0.1"));
        // The probe window at its place, the background beside it.
        QTRY_VERIFY_WITH_TIMEOUT(near(window.pixel(ProbeX + 100, ProbeY + 50), ProbeColour, 8), 10000);
        QVERIFY(!near(window.pixel(ProbeX - 10, ProbeY + 50), ProbeColour, 8));
        QVERIFY(near(window.pixel(ProbeX + ProbeWidth - 1, ProbeY + ProbeHeight - 1), ProbeColour, 8));

        // A click at (300, 200) of the pupil's screen, through the scaled picture.
        QTest::mouseClick(window.viewer(), Qt::LeftButton, {}, window.widgetPointOf(300, 200));
        const auto click = probe->nextClick(5000);
        QVERIFY(click);
        QCOMPARE(click->button, 1);
        QVERIFY(std::abs(click->rootX - 300) <= 1 && std::abs(click->rootY - 200) <= 1);

        probe->focus();
        QTest::keyClicks(window.viewer(), "Hallo 42");
        QCOMPARE(probe->typedText(2000), std::string("Hallo 42"));

        // Keys=0, Mouse=0: read on the next activation, nothing is relayed.
        writeIni(window.iniPath(), QStringLiteral("Port=%1\r\nKeys=0\r\nMouse=0\r\nPASSWORD=%2\r\n").arg(server.port).arg(Password));
        window.logic().activated();
        QVERIFY(window.connected()); // the session stays
        QTest::mouseClick(window.viewer(), Qt::LeftButton, {}, window.widgetPointOf(250, 180));
        QTest::keyClicks(window.viewer(), "nein");
        QVERIFY(!probe->nextClick(1000));
        QCOMPARE(probe->typedText(500), std::string());

        // Closing: back to the waiting page, and x11vnc sees the viewer go.
        window.dialog->close();
        QCOMPARE(window.page(), int(TVNCControlWindowLogic::StartVNC));
        QCOMPARE(window.logic().vnc().state(), VncConnection::State::Closed);
        QTRY_VERIFY_WITH_TIMEOUT(server.log().contains("Client 127.0.0.1 gone"), 30000);
        QVERIFY(!server.log().contains(Password.toUtf8()));
    }

    void connectsWithoutPasswordWhenTheServerAsksForNone()
    {
        X11Vnc server(display->name(), QString());
        Window window;
        // A damaged protected password: a warning, and the connection is tried without it.
        window.open(server.port, QStringLiteral("PASSWORD=VNCOBF1:!!"));
        QCOMPARE(window.message(), QStringLiteral("Warnung: Das Passwort in \"VarnelVNC.INI\" ist beschädigt; "
                                                  "die Verbindung wird ohne Passwort versucht."));
        window.dialog->messageBox()->accept();
        QTRY_VERIFY_WITH_TIMEOUT(window.connected(), 10000);
        QVERIFY(window.dialog->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(near(window.pixel(ProbeX + 10, ProbeY + 10), ProbeColour, 8), 10000);
    }

    void requestsTheEncodingAndPixelFormatOfTheSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("firstEncoding");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("shared");
        QTest::newRow("defaults: own codec (Tight), 32 bit, exclusive") << "" << 7 << 32 << 0;
        QTest::newRow("Hextile, 8 bit") << "coedc=0\r\ncolordepth=0" << 5 << 8 << 0;
        QTest::newRow("CoRRE, 16 bit, shared") << "coedc=1\r\ncolordepth=1\r\nShared=1" << 4 << 16 << 1;
        QTest::newRow("RRE") << "coedc=2" << 2 << 32 << 0;
        QTest::newRow("RAW") << "coedc=3" << 0 << 32 << 0;
        QTest::newRow("CopyRect") << "coedc=4" << 1 << 32 << 0;
    }
    void requestsTheEncodingAndPixelFormatOfTheSettings()
    {
        QFETCH(QString, text);
        QFETCH(int, firstEncoding);
        QFETCH(int, bits);
        QFETCH(int, shared);
        X11Vnc server(display->name(), QString());
        RecordingProxy proxy(server.port);
        Window window;
        window.open(ProxyPort, text);
        QTRY_VERIFY_WITH_TIMEOUT(window.connected(), 10000);
        // The picture arrives in every pixel format and encoding.
        QTRY_VERIFY_WITH_TIMEOUT(near(window.pixel(ProbeX + 100, ProbeY + 50), ProbeColour, bits == 8 ? 40 : 8), 10000);
        const auto sent = proxy.parse();
        QCOMPARE(sent.bitsPerPixel, bits);
        QVERIFY(!sent.encodings.isEmpty());
        QCOMPARE(int(sent.encodings.first()), firstEncoding);
        QCOMPARE(sent.shared, shared);
    }

    void relaysTheTeachersClipboardOnlyWhenLocalIsOn_data()
    {
        QTest::addColumn<bool>("local");
        QTest::newRow("Local=1") << true;
        QTest::newRow("Local=0") << false;
    }
    void relaysTheTeachersClipboardOnlyWhenLocalIsOn()
    {
        QFETCH(bool, local);
        X11Vnc server(display->name(), QString());
        RecordingProxy proxy(server.port);
        Window window;
        window.open(ProxyPort, local ? QStringLiteral("Local=1") : QStringLiteral("Local=0"));
        QTRY_VERIFY_WITH_TIMEOUT(window.connected(), 10000);
        QSignalSpy changed(QApplication::clipboard(), &QClipboard::dataChanged);
        QApplication::clipboard()->setText(QStringLiteral("Tafelbild äöü"));
        if (local) {
            QTRY_COMPARE_WITH_TIMEOUT(proxy.parse().clipboard, QList<QByteArray>{QStringLiteral("Tafelbild äöü").toLatin1()}, 30000);
        } else {
            // The viewer sends its input in the order it came: a click made once the viewer was
            // told of the new clipboard reaches the server after any clipboard text would have.
            // The click goes beside the probe window, to the pupil's bare desktop.
            QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(near(window.pixel(ProbeX + 100, ProbeY + 50), ProbeColour, 8), 10000);
            const QPoint beside(ProbeX - 10, ProbeY + 50);
            QTest::mouseClick(window.viewer(), Qt::LeftButton, {}, window.widgetPointOf(beside.x(), beside.y()));
            const auto clickArrived = [&proxy, beside] {
                for (const QPoint& p : proxy.parse().pointer)
                    if (std::abs(p.x() - beside.x()) <= 1 && std::abs(p.y() - beside.y()) <= 1)
                        return true;
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(clickArrived(), 30000);
            QVERIFY(proxy.parse().clipboard.isEmpty());
        }
    }

    void failuresShowTheirErrorAndCloseTheWindow_data()
    {
        QTest::addColumn<bool>("withPasswordFile");
        QTest::addColumn<QString>("iniPassword");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << true << "falsch99" << true
                                        << "Error: Die Anmeldung am VNC-Server ist fehlgeschlagen: das VNC-Passwort wurde abgelehnt.";
        QTest::newRow("no password set") << true << "" << true
                                         << "Error: Der VNC-Server verlangt ein Passwort, aber in \"VarnelVNC.INI\" ist keines eingetragen.";
        QTest::newRow("unreachable") << false << Password << false
                                     << QStringLiteral("Error: Der VNC-Server von 127.0.0.1 ist auf Port %1 nicht erreichbar.").arg(DeadPort);
    }
    void failuresShowTheirErrorAndCloseTheWindow()
    {
        QFETCH(bool, withPasswordFile);
        QFETCH(QString, iniPassword);
        QFETCH(bool, reachable);
        QFETCH(QString, expected);
        std::unique_ptr<X11Vnc> server;
        if (reachable)
            server = std::make_unique<X11Vnc>(display->name(), withPasswordFile ? passwordFile : QString());
        Window window;
        window.open(reachable ? server->port : DeadPort, "PASSWORD=" + iniPassword);
        QCOMPARE(window.message(), expected);
        QVERIFY(!window.dialog->windowTitle().contains(Password));
        window.dialog->messageBox()->accept();
        QTRY_VERIFY(!window.dialog->isVisible());
        QCOMPARE(window.page(), int(TVNCControlWindowLogic::StartVNC));
        QCOMPARE(window.logic().vnc().state(), VncConnection::State::Closed);
    }

    void handshakesThatCannotSucceedEndInAnErrorNotAHang_data()
    {
        QTest::addColumn<QByteArray>("securityTypes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only types the viewer does not know") << QByteArray("\x1e\x13", 2)
            << "Error: Der VNC-Server bietet kein Anmeldeverfahren an, das der Viewer beherrscht (nur \"None\" und \"VncAuth\").";
        QTest::newRow("VncAuth without a password") << QByteArray("\x02", 1)
            << "Error: Der VNC-Server verlangt ein Passwort, aber in \"VarnelVNC.INI\" ist keines eingetragen.";
    }
    void handshakesThatCannotSucceedEndInAnErrorNotAHang()
    {
        QFETCH(QByteArray, securityTypes);
        QFETCH(QString, expected);
        HandMadeServer server(securityTypes);
        Window window;
        window.open(FakeServerPort, QString());
        QCOMPARE(window.message(), expected);
    }

    // A thumbnail of a PC that is not signed in has no address: the window says so and closes,
    // and Escape, which the viewer relays only during a session, reaches the window.
    void aPcWithoutAddressIsToldAndTheWindowCloses()
    {
        Window window;
        window.logic().OpenVncWindow(QString(), QStringLiteral("PC07"), QStringLiteral("Raum 3"));
        QCOMPARE(window.message(), QStringLiteral("Error: ") + TVNCControlWindowLogic::NoAddressText.arg(QStringLiteral("PC07")));
        QCOMPARE(window.logic().vnc().state(), VncConnection::State::Closed);
        QTest::keyClick(window.dialog->messageBox(), Qt::Key_Escape);
        QTRY_VERIFY(!window.dialog->isVisible());


        // Escape in a viewer without a session is the teacher's own: it reaches the dialog.
        VncConnection idle;
        QDialog owner;
        auto* viewer = new VncViewerWidget(idle, &owner);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        viewer->setFocus();
        QTest::keyClick(viewer, Qt::Key_Escape);
        QTRY_VERIFY(!owner.isVisible());
    }

    void aLostConnectionShowsTheError()
    {
        auto server = std::make_unique<X11Vnc>(display->name(), QString());
        Window window;
        window.open(server->port, QString());
        QTRY_VERIFY_WITH_TIMEOUT(window.connected(), 10000);
        server.reset();
        QCOMPARE(window.message(), QStringLiteral("Error: Die Verbindung zum VNC-Server wurde unterbrochen."));
    }
};

QTEST_MAIN(VncViewerTest)
#include "VncViewerTest.moc"
