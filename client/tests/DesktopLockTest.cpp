// The whole road on a pupil PC: a profile arrives on `RestrictionPort`, the agent stores and
// applies it on a real (private) X display with the X11 lock and the lock screen, the firewall
// service hears the Internet lock, and an all-'0' profile frees the desktop again.
#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "client/ui/ProfileServices.h"
#include "common/BlockParser.h"
#include "common/ByteOrder.h"
#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/XvfbServer.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <filesystem>

using namespace varnel;
using varnel::testing::X11ProbeWindow;

namespace {

constexpr int BasePort = 47600;

// A person at the keyboard, a panel on the screen and the firewall service, all on loopback or
// the private display.
class Desk {
public:
    explicit Desk(const std::string& name) : display_(XOpenDisplay(name.c_str()))
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        panel_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 994, 1280, 30, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        const Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(display_, panel_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
        XMapWindow(display_, panel_);
        XSync(display_, False);
    }
    ~Desk()
    {
        XDestroyWindow(display_, panel_);
        XCloseDisplay(display_);
    }
    void press(std::initializer_list<KeySym> keys)
    {
        for (KeySym key : keys)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False, CurrentTime);
        XSync(display_, False);
    }
    bool canTakeKeyboard()
    {
        const bool taken = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                                         CurrentTime) == GrabSuccess;
        XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
        return taken;
    }
    bool panelShown()
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, panel_, &attributes);
        return attributes.map_state != IsUnmapped;
    }

private:
    Display* display_;
    Window panel_;
};

class FirewallService : public QObject {
public:
    FirewallService()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    const QByteArray bytes = socket->readAll();
                    if (bytes.size() == 4)
                        commands.push_back(bigEndian32(std::string_view(bytes.constData(), 4)));
                    socket->deleteLater();
                });
            }
        });
        server_.listen(QHostAddress::LocalHost, quint16(BasePort + 10));
    }
    std::vector<qint32> commands;

private:
    QTcpServer server_;
};

// What the master's console sends: a profile for this client with the given flags.
void sendProfile(const RestrictionFlags& flags)
{
    RestrictionProfile::Content content;
    content.lockAndBrowser = RestrictionProfile::LockAndBrowser{"Pause", "00000000", ""};
    content.clientIdent = test::ClientFolder::ClientGUID;
    content.flags = flags;
    QTcpSocket master;
    master.connectToHost(QHostAddress::LocalHost, quint16(BasePort + 5));
    QVERIFY(master.waitForConnected(2000));
    const std::string block = encodeBlock(TreeListStream::write(RestrictionProfile::build(content)));
    master.write(block.data(), qint64(block.size()));
    QVERIFY(master.waitForBytesWritten(2000));
    master.disconnectFromHost();
}

RestrictionFlags flagsOf(std::initializer_list<Restriction> on)
{
    RestrictionFlags flags = RestrictionFlags::allOff();
    for (Restriction r : on)
        flags.set(r, true);
    return flags;
}

} // namespace

class DesktopLockTest : public QObject {
    Q_OBJECT
public:
    explicit DesktopLockTest(std::string display) : display_(std::move(display)) {}

private slots:
    void aProfileLocksTheDesktopAndAnEmptyOneFreesIt()
    {
        test::ClientFolder folder(BasePort);
        folder.writeRestore(false, false, false, false); // no offline profile gets in between
        const auto systemRoot = std::filesystem::path(folder.path().toStdString()) / "system";
        TMainObject settings(folder.path());
        ClientAgentOptions options;
        options.listenAddress = QHostAddress("127.0.0.1");
        ClientAgent agent(settings, options);
        FirewallService firewall;
        Desk desk(display_);
        X11ProbeWindow probe(display_, 100, 100, 300, 200, 0xFFFFFF);
        auto services = std::make_unique<ProfileServices>(agent, ProfileServices::Options{display_, systemRoot});
        agent.firstActivation();
        QTRY_VERIFY(agent.serversListening());

        sendProfile(flagsOf({Restriction::AltTab, Restriction::Taskbar, Restriction::Internet}));
        QTRY_VERIFY(!desk.panelShown());
        QTRY_COMPARE(firewall.commands, (std::vector<qint32>{0, 1}));
        probe.focus();
        desk.press({XK_Alt_L, XK_Tab});
        desk.press({XK_z});
        QCOMPARE(probe.typedText(200), std::string("z"));
        QCOMPARE(TreeListStream::parse(test::readFile(folder.dataFile("restrict.dat"))).text(3),
                 std::string("1000000010000000000100"));

        sendProfile(flagsOf({Restriction::Screen}));
        QTRY_VERIFY(desk.panelShown());
        auto* lockScreen = QApplication::topLevelWidgets().isEmpty() ? nullptr
                                                                     : qobject_cast<TDisableScreenDlg*>(QApplication::topLevelWidgets().first());
        QVERIFY(lockScreen);
        QTRY_VERIFY(lockScreen->isVisible() && lockScreen->holdsInput());
        desk.press({XK_a});
        QCOMPARE(probe.typedText(200), std::string());

        sendProfile(RestrictionFlags::allOff());
        QTRY_VERIFY(!lockScreen->isVisible());
        QTRY_VERIFY(desk.canTakeKeyboard()); // the lock screen has let go at the server
        QTRY_COMPARE(firewall.commands, (std::vector<qint32>{0, 1, 0, 0}));
        probe.focus();
        desk.press({XK_Alt_L, XK_Tab});
        desk.press({XK_z});
        QCOMPARE(probe.typedText(200), std::string("<Tab>z"));

        // The agent's end lifts whatever the last profile locked.
        sendProfile(flagsOf({Restriction::Desktop, Restriction::Taskbar}));
        QTRY_VERIFY(!desk.panelShown());
        services.reset();
        QVERIFY(desk.panelShown());
    }

private:
    std::string display_;
};

int main(int argc, char** argv)
{
    varnel::testing::XvfbServer server(1280, 1024, 150, 159);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", QByteArray::fromStdString(server.name()));
    QApplication app(argc, argv);
    DesktopLockTest test(server.name());
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopLockTest.moc"
