// The agent's windows offscreen, with a master on loopback: the settings window at the start, the
// tray (a stand-in where no tray host runs), the teacher sign-in behind "Beenden" and "Optionen",
// and the rules for closing.
#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeMaster.h"
#include "client/ui/TLoginDlg.h"
#include "client/ui/TMainFormDlg.h"
#include "common/BlockParser.h"
#include "client/ui/TrayLayer.h"
#include "platform/DesktopHelpOpener.h"
#include "platform/testing/RecordingHelpOpener.h"
#include "platform/ui/HelpTopics.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace varnel;
using namespace varnel::client;
using test::FakeMaster;

namespace {

struct Client {
    Client(int basePort, bool registered = true)
        : folder(basePort, registered, test::loopbackAddress())
        , settings(folder.path())
    {
        ClientAgentOptions options;
        options.timings = test::shortTimings();
        options.listenAddress = QHostAddress(test::loopbackAddress());
        agent = std::make_unique<ClientAgent>(settings, options);
        window = std::make_unique<TMainFormDlg>(*agent, TrayLayer::Host::StandIn);
    }

    QAction* menuItem(const QString& text) const
    {
        for (QAction* action : window->popupMenu().actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    test::ClientFolder folder;
    TMainObject settings;
    std::unique_ptr<ClientAgent> agent;
    std::unique_ptr<TMainFormDlg> window;
};

QString labelText(QWidget& window, const char* name)
{
    auto* label = window.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no label>");
}

} // namespace

class ClientWindowTest : public QObject {
    Q_OBJECT
private slots:
    void standInTrayWithoutTrayHost();
    void settingsWindowGivesWayToTheTray();
    void beendenNeedsTheTeacherAndSendsLogout();
    void refusedTeacherStaysInTheDialog();
    void signInWithoutMasterIsExplained();
    void debugModeLogsEachProfileAndShowsNothing();
    void runningTaskKeepsTheAgentOpen();
    void unregisteredClientCloses();
    void helpOpensThePupilDialogsPages();
};

void ClientWindowTest::standInTrayWithoutTrayHost()
{
    TrayLayer tray; // offscreen there is no tray host
    QVERIFY(!tray.usesSystemTray());
    QVERIFY(tray.standIn());
    QVERIFY(!tray.standIn()->isVisible());
    tray.show(TrayState::attemptFailed(true));
    QVERIFY(tray.standIn()->isVisible());
    QCOMPARE(tray.standIn()->toolTip(), QString("Varnel - Keine Verbindung zum Server!"));
    QSignalSpy menu(&tray, &TrayLayer::menuRequested);
    QTest::mousePress(tray.standIn(), Qt::RightButton);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.first().first().toPoint(), TrayLayer::menuPosition());
    tray.remove();
    QVERIFY(!tray.standIn()->isVisible());
}

void ClientWindowTest::settingsWindowGivesWayToTheTray()
{
    FakeMaster master;
    QVERIFY(master.listen(44400));
    master.setReply("LOGIN", test::replyTree({"OK"}));
    Client c(44400);
    c.window->show();
    QCOMPARE(labelText(*c.window, "NameLabel"), QString("PC 07"));
    QCOMPARE(labelText(*c.window, "PortLabel"), QString("44400"));
    QCOMPARE(labelText(*c.window, "ServerLabel"), test::loopbackAddress());
    QCOMPARE(labelText(*c.window, "GroupLabel"), QString("Raum 1, oben"));
    QCOMPARE(labelText(*c.window, "NameCaption"), QString(" Name: "));
    QVERIFY(c.window->isVisible());
    QTRY_VERIFY(!c.window->isVisible());
    QVERIFY(c.window->tray().isShown());
    QTRY_VERIFY(c.agent->signIn().isConnected());
    QCOMPARE(c.window->tray().state(), TrayState::active());
    QVERIFY(c.agent->serversListening());
}

void ClientWindowTest::beendenNeedsTheTeacherAndSendsLogout()
{
    FakeMaster master;
    QVERIFY(master.listen(44420));
    master.setReply("LOGIN", test::replyTree({"OK"}));
    master.setReply("SECURE", test::replyTree({"OK"}));
    Client c(44420);
    QSignalSpy finished(c.window.get(), &TMainFormDlg::finished);
    c.window->show();
    QTRY_VERIFY(c.agent->signIn().isConnected());

    c.menuItem("Beenden")->trigger();
    TLoginDlg& dialog = c.window->loginDialog();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QString("Varnel Client"));
    auto* user = dialog.findChild<QLineEdit*>("UserNameEdit");
    auto* password = dialog.findChild<QLineEdit*>("PasswordEdit");
    QTest::keyClicks(user, "lehrer");
    QTest::keyClicks(password, "Geheim");
    QCOMPARE(user->text(), QString("LEHRER"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTest::mouseClick(dialog.findChild<QPushButton*>("LoginButton"), Qt::LeftButton);

    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!dialog.isVisible());
    QVERIFY(master.lines.contains("SECURE,\"LEHRER\",\"GEHEIM\""));
    QTRY_COMPARE(master.lines.back(), std::string("LOGOUT"));
    QVERIFY(!c.agent->serversListening());
}

void ClientWindowTest::refusedTeacherStaysInTheDialog()
{
    FakeMaster master;
    QVERIFY(master.listen(44440));
    master.setReply("LOGIN", test::replyTree({"OK"}));
    master.setReply("SECURE", test::replyTree({"DENIED"}));
    Client c(44440);
    bool optionsOpened = false;
    c.agent->hooks().openConnectOptions = [&optionsOpened](std::function<void()> done) {
        optionsOpened = true;
        done();
    };
    c.window->show();
    QTRY_VERIFY(c.agent->signIn().isConnected());

    c.menuItem("Optionen")->trigger();
    TLoginDlg& dialog = c.window->loginDialog();
    QTest::keyClicks(dialog.findChild<QLineEdit*>("UserNameEdit"), "lehrer");
    QTest::keyClicks(dialog.findChild<QLineEdit*>("PasswordEdit"), "falsch");
    QTest::keyClick(dialog.findChild<QLineEdit*>("PasswordEdit"), Qt::Key_Return);
    QTRY_VERIFY(dialog.message());
    QCOMPARE(dialog.message()->text(), QString("Benutzername oder Passwort falsch! Zugriff verweigert!"));
    QVERIFY(dialog.isVisible());
    QVERIFY(!optionsOpened);

    master.setReply("SECURE", test::replyTree({"OK"}));
    dialog.message()->accept();
    QTest::mouseClick(dialog.findChild<QPushButton*>("LoginButton"), Qt::LeftButton);
    QTRY_VERIFY(optionsOpened);
    QVERIFY(c.window->tray().isShown()); // "Optionen" does not end the agent
}

void ClientWindowTest::signInWithoutMasterIsExplained()
{
    Client c(44460); // no master listens
    c.window->show();
    QTRY_VERIFY(c.window->tray().isShown());
    c.menuItem("Beenden")->trigger();
    TLoginDlg& dialog = c.window->loginDialog();
    QVERIFY(dialog.message());
    QCOMPARE(dialog.message()->text(),
             QString("Anmeldung zur Zeit nicht möglich, da keine Verbindung zum Server besteht!"));
    QVERIFY(dialog.isVisible());
    dialog.message()->accept();
    QTest::mouseClick(dialog.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(c.window->tray().isShown());
}

// The debug switch only logs: each profile is noted in "execerror.txt" before it is applied, and
// nothing of it appears on the pupil's screen.
void ClientWindowTest::debugModeLogsEachProfileAndShowsNothing()
{
    Client c(44540); // its folder switches ISDEBUG on
    c.window->show();
    const auto shownWindows = [] {
        QStringList titles;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                titles << widget->windowTitle();
        return titles;
    };
    const QStringList before = shownWindows();
    int applied = 0;
    // Only the master's profiles: the offline profile of the failed sign-ins may come between them.
    c.agent->hooks().applyRestrictTree = [&](ProfileSource source) {
        if (source == ProfileSource::RestrictionPort)
            ++applied;
    };
    const auto sendProfile = [](const std::string& name) {
        QTcpSocket master;
        master.bind(QHostAddress(test::loopbackAddress()), 0);
        master.connectToHost(QHostAddress(test::loopbackAddress()), 44545);
        QVERIFY(master.waitForConnected(2000));
        const std::string wire = encodeBlock(test::replyTree({"Profil", "Client", test::ClientFolder::ClientGUID, name}));
        master.write(wire.data(), qint64(wire.size()));
        QVERIFY(master.waitForBytesWritten(2000));
    };
    const auto logged = [&c] { return QString::fromStdString(test::readFile(c.folder.file("execerror.txt"))); };
    sendProfile("Klasse 7a");
    QTRY_COMPARE(applied, 1);
    QVERIFY2(logged().contains(QStringLiteral(" - command recive Klasse 7a")), qPrintable(logged()));
    QCOMPARE(shownWindows(), before);

    c.settings.ISDEBUG = false;
    sendProfile("Klasse 7b");
    QTRY_COMPARE(applied, 2);
    QVERIFY(!logged().contains(QStringLiteral("Klasse 7b")));
}

void ClientWindowTest::runningTaskKeepsTheAgentOpen()
{
    Client c(44480);
    QSignalSpy finished(c.window.get(), &TMainFormDlg::finished);
    c.window->show();
    c.settings.taskActive = true;
    QVERIFY(!c.window->close());
    QCOMPARE(finished.count(), 0);
    c.settings.taskActive = false;
    QVERIFY(c.window->close());
    QCOMPARE(finished.count(), 1);
}

void ClientWindowTest::unregisteredClientCloses()
{
    Client c(44500, false);
    QSignalSpy finished(c.window.get(), &TMainFormDlg::finished);
    c.window->show();
    QTRY_COMPARE(finished.count(), 1);
}

// The sign-in dialog's "Hilfe" opens its topic through the program's opener, and every topic of
// the pupil's dialogs has a German page beside the built program.
void ClientWindowTest::helpOpensThePupilDialogsPages()
{
    testing::RecordingHelpOpener help;
    Client c(44560); // no master listens
    auto* button = c.window->loginDialog().findChild<QPushButton*>("HelpButton");
    QVERIFY(button && !button->isEnabled());
    c.window->setHelpOpener(helpTopicOpener(help));
    button = c.window->loginDialog().findChild<QPushButton*>("HelpButton");
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(help.opened, std::vector<std::string>{"programmanmeldung"});

    const DesktopHelpOpener pages(
        DesktopHelpOpener::pagesBeside(QFileInfo(QStringLiteral(VARNEL_CLIENT_EXE)).absolutePath().toStdString()));
    for (const char* topic : {"programmanmeldung", "verbindungseinstellungen"}) {
        QFile page(QString::fromStdString(pages.pageOf(topic).string()));
        QVERIFY2(page.open(QIODevice::ReadOnly), topic);
        const QString text = QString::fromUtf8(page.readAll());
        QVERIFY2(text.contains("<html lang=\"de\">") && text.contains("<title>Varnel Client: "), topic);
    }
}

QTEST_MAIN(ClientWindowTest)
#include "ClientWindowTest.moc"
