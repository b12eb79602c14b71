// The registration windows on a real desktop (openbox on a private Xvfb, with-window-manager.sh):
// the agent's information window stays on top of the desktop, and yet the connection dialog and
// the install dialog it opens stand above it, where the person registering the PC can answer them.
#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/tests/FakeMaster.h"
#include "client/ui/RegistrationServices.h"
#include "client/ui/TMainFormDlg.h"
#include "platform/testing/RecordingSystemPower.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace varnel;
using namespace varnel::client;

namespace {

const QString MasterAddress = QStringLiteral("127.0.0.153");
constexpr quint16 BasePort = 41300;

// The managed windows from the bottom to the top, as the window manager stacks them.
QStringList stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(30000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QStringList ids;
    for (const QString& id : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// Whether the window manager stacks `upper` above `lower`.
bool standsAbove(const QWidget& upper, const QWidget& lower)
{
    const QStringList order = stacking();
    const qsizetype up = order.indexOf(QString::number(upper.winId()));
    const qsizetype low = order.indexOf(QString::number(lower.winId()));
    return up >= 0 && low >= 0 && up > low;
}

void pressOk(QMessageBox* box)
{
    if (box)
        box->button(QMessageBox::Ok)->click();
}

} // namespace

class RegistrationWindowsX11Test : public QObject {
    Q_OBJECT

private slots:
    void theDialogsStandAboveTheInformationWindow()
    {
        test::FakeMaster master;
        QVERIFY(master.listen(BasePort, QHostAddress(MasterAddress)));
        master.setReply("GetGroups", test::replyTree({"Raum 1"}));
        master.setReply("Register", test::replyTree({"REGISTER OK", " ", "NEW"}));

        QTemporaryDir folder, root;
        TMainObject settings(folder.path());
        ClientAgentOptions agentOptions;
        agentOptions.listenAddress = QHostAddress(MasterAddress);
        ClientAgent agent(settings, agentOptions);
        testing::RecordingSystemPower power;
        RegistrationOptions options;
        options.systemRoot = root.path().toStdString();
        options.signingKeyFile = (root.path() + "/none.pub").toStdString();
        options.power = &power;
        RegistrationServices registration(agent, options);
        TMainFormDlg information(agent, TrayLayer::Host::StandIn);
        // The information window in the middle of the screen, where the dialogs open too.
        information.move(QGuiApplication::primaryScreen()->geometry().center() - information.rect().center());
        information.show(); // its first showing opens the connection dialog of an unregistered PC
        QVERIFY(QTest::qWaitForWindowExposed(&information));

        TConnectOptionsDlg& dialog = registration.connectOptions();
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(standsAbove(dialog, information), 30000);

        dialog.findChild<QLineEdit*>(QStringLiteral("ServerEdit"))->setText(MasterAddress);
        dialog.findChild<QLineEdit*>(QStringLiteral("PortEdit"))->setText(QString::number(BasePort));
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("ClientEdit")), QStringLiteral("PC 12"));
        dialog.findChild<QPushButton*>(QStringLiteral("ConnectButton"))->click();
        QTRY_VERIFY(dialog.message() && dialog.message()->isVisible());
        pressOk(dialog.message());
        dialog.findChild<QComboBox*>(QStringLiteral("RoomBox"))->setCurrentIndex(0);
        dialog.findChild<QPushButton*>(QStringLiteral("RegisterButton"))->click();

        TInstallOptionsDlg& install = registration.installOptions();
        QTRY_VERIFY_WITH_TIMEOUT(install.isVisible(), 30000);
        QVERIFY(QTest::qWaitForWindowExposed(&install));
        QTRY_VERIFY_WITH_TIMEOUT(standsAbove(install, information), 30000);
        QVERIFY(information.isVisible());
        install.reject();
        agent.shutDown();
    }
};

QTEST_MAIN(RegistrationWindowsX11Test)
#include "RegistrationWindowsX11Test.moc"
