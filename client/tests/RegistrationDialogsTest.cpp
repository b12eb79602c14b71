// The two registration windows as a person uses them, offscreen: the first start of an
// unregistered agent opens the connection dialog; typing, Connect, the room, Register, the install
// dialog with its warning, and the restart request; the services land below a temporary root.
#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/tests/FakeMaster.h"
#include "client/ui/RegistrationServices.h"
#include "platform/testing/RecordingHelpOpener.h"
#include "platform/testing/RecordingSystemPower.h"
#include "platform/ui/HelpTopics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace varnel;
using namespace varnel::client;

namespace {

const QString MasterAddress = QStringLiteral("127.0.0.152");
constexpr quint16 BasePort = 41200;

template <typename T>
T* child(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// Waits for the window's message box and presses its button; returns the text it showed.
template <typename Dialog>
QString acknowledge(Dialog& dialog)
{
    if (!QTest::qWaitFor([&] { return dialog.message() && dialog.message()->isVisible(); }, 5000))
        return QStringLiteral("<no message>");
    QMessageBox* box = dialog.message();
    const QString text = box->text();
    box->button(QMessageBox::Ok)->click();
    return text;
}

} // namespace

class RegistrationDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void aPersonRegistersThePcThroughTheWindows();
};

void RegistrationDialogsTest::aPersonRegistersThePcThroughTheWindows()
{
    test::FakeMaster master;
    QVERIFY(master.listen(BasePort, QHostAddress(MasterAddress)));
    master.setReply("GetGroups", test::replyTree({"Raum 1", "Raum 2"}));
    master.setReply("Register", test::replyTree({"REGISTER OK", " ", "NEW"}));
    master.setReply("LOGIN", test::replyTree({"NO PROFILE"}));

    QTemporaryDir folder;
    QTemporaryDir root;
    TMainObject settings(folder.path());
    ClientAgentOptions agentOptions;
    agentOptions.listenAddress = QHostAddress(MasterAddress);
    agentOptions.timings.signInIntervalMs = 100;
    ClientAgent agent(settings, agentOptions);
    testing::RecordingSystemPower power;
    RegistrationOptions options;
    options.systemRoot = root.path().toStdString();
    options.display = ":7";
    options.signingKeyFile = (root.path() + "/none.pub").toStdString();
    options.power = &power;
    RegistrationServices registration(agent, options);
    TConnectOptionsDlg& dialog = registration.connectOptions();
    QSignalSpy signedIn(&agent.signIn(), &SignInLoop::signedIn);

    agent.firstActivation();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Varnel Verbindungseinstellungen"));
    auto* connectButton = child<QPushButton>(dialog, "ConnectButton");
    auto* registerButton = child<QPushButton>(dialog, "RegisterButton");
    auto* rooms = child<QComboBox>(dialog, "RoomBox");
    QCOMPARE(connectButton->text(), QStringLiteral("Connect"));
    QCOMPARE(child<QPushButton>(dialog, "CloseButton")->text(), QStringLiteral("Schließen"));
    QVERIFY(!connectButton->isEnabled() && !registerButton->isEnabled() && !rooms->isEnabled());
    QVERIFY(!child<QPushButton>(dialog, "ProgrammeButton")->isEnabled());
    // "Hilfe" opens the dialog's topic through the program's opener, and is disabled without one.
    auto* help = child<QPushButton>(dialog, "HelpButton");
    QVERIFY(!help->isEnabled());
    testing::RecordingHelpOpener helpPages;
    dialog.setHelpOpener(helpTopicOpener(helpPages));
    help->click();
    QCOMPARE(helpPages.opened, std::vector<std::string>{"verbindungseinstellungen"});
    dialog.setHelpOpener({});
    QVERIFY(child<QCheckBox>(dialog, "ProxyCheck")->isChecked());
    QCOMPARE(child<QLineEdit>(dialog, "PortEdit")->text(), QStringLiteral("57000"));

    // The proxy port box follows its check box.
    child<QCheckBox>(dialog, "ProxyCheck")->click();
    QVERIFY(!child<QLineEdit>(dialog, "ProxyPortEdit")->isEnabled());
    child<QCheckBox>(dialog, "ProxyCheck")->click();
    QVERIFY(child<QLineEdit>(dialog, "ProxyPortEdit")->isEnabled());

    QTest::keyClicks(child<QLineEdit>(dialog, "ServerEdit"), MasterAddress);
    auto* port = child<QLineEdit>(dialog, "PortEdit");
    port->selectAll();
    QTest::keyClicks(port, QString::number(BasePort));
    QVERIFY(!connectButton->isEnabled()); // no client name yet
    QTest::keyClicks(child<QLineEdit>(dialog, "ClientEdit"), QStringLiteral("PC 12"));
    QVERIFY(connectButton->isEnabled());

    connectButton->click();
    QCOMPARE(acknowledge(dialog), QStringLiteral("Verbindungsaufbau erfolgreich!\nSie können sich jetzt zu einer Gruppe registrieren!"));
    QVERIFY(rooms->isEnabled());
    QCOMPARE(rooms->count(), 2);
    rooms->setCurrentIndex(1);
    QVERIFY(registerButton->isEnabled());
    QVERIFY(!connectButton->isEnabled());

    registerButton->click();
    TInstallOptionsDlg& install = registration.installOptions();
    QTRY_VERIFY_WITH_TIMEOUT(install.isVisible(), 30000);
    QCOMPARE(install.windowTitle(), QStringLiteral("Zusätzliche Optionen"));
    QVERIFY(child<QCheckBox>(install, "VncCheck")->isChecked());
    QVERIFY(child<QCheckBox>(install, "CtrlAltDelCheck")->isChecked());
    for (const QLabel* label : install.findChildren<QLabel*>()) // what the PC does here, not on Windows
        QVERIFY2(!label->text().contains("Windows"), qPrintable(label->text()));
    QVERIFY(child<QLabel>(install, "LinuxLabel")->text().contains("ctrl-alt-del.target"));
    child<QPushButton>(install, "WeiterButton")->click();
    QVERIFY(acknowledge(install).startsWith(QStringLiteral("ACHTUNG!\nVOR DER DEINSTALLATION DES CLIENT:")));
    // The firewall service of this folder is not signed: the person at the dialog learns it.
    QCOMPARE(acknowledge(install), QString(install_text::FirewallNotSigned).replace('\r', '\n'));
    // The registration stands, and the steps that failed here are named: the firewall service
    // without a key to check it, x11vnc without its password.
    const QString registered = acknowledge(dialog);
    QVERIFY2(registered.startsWith(QStringLiteral("Registrierung war erfolgreich, aber diese Schritte der Einrichtung "
                                                  "sind fehlgeschlagen:\n- Dienst \"VarnelFirewallService\": ")),
             qPrintable(registered));
    QVERIFY2(registered.contains(QStringLiteral("\n- Dienst \"WinVNC4\": ")), qPrintable(registered));
    QVERIFY2(registered.endsWith(QStringLiteral("\nDer Varnel Client wird nach dem Neustart aktiviert!\nDer Rechner wird "
                                                "jetzt neu gestartet.")),
             qPrintable(registered));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(power.reboots, 1);

    const std::filesystem::path units = root.path().toStdString() + "/etc/systemd/system";
    QVERIFY(std::filesystem::exists(units / "WinVNC4.service"));
    QVERIFY(!std::filesystem::exists(units / "VarnelFirewallService.service")); // not signed here
    QVERIFY(std::filesystem::is_symlink(units / "ctrl-alt-del.target"));
    QVERIFY(settings.CtrlAltDel);
    QCOMPARE(master.lines.value(1), "Register," + settings.ClientGUID.toStdString() + ",\"PC 12\",\"Raum 2\"");

    // The dialog closed, so the agent goes on as a registered client and signs in.
    QTRY_COMPARE_WITH_TIMEOUT(signedIn.size(), 1, 30000);
    agent.shutDown();
}

QTEST_MAIN(RegistrationDialogsTest)
#include "RegistrationDialogsTest.moc"
