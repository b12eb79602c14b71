// The connection dialog's logic against a master on loopback: the rooms, the registration with
// the settings it writes and the restart, the proxy port, refusals and masters that never answer.
#include "client/core/MasterConnection.h"
#include "client/core/TConnectOptionsLogic.h"
#include "client/core/TMainObject.h"
#include "client/core/TeacherSignIn.h"
#include "client/core/TreeManager.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeMaster.h"
#include "client/tests/RecordingPrompt.h"
#include "common/CommandLine.h"
#include "common/Ident.h"
#include "platform/testing/RecordingSystemPower.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace varnel;
using namespace varnel::client;
using test::FakeMaster;

namespace {

const QString MasterAddress = QStringLiteral("127.0.0.150");
constexpr quint16 BasePort = 41000;

// A pupil PC started for the first time: no "VarnelClient.ini" yet.
struct NewPc {
    NewPc()
        : settings(folder.path())
    {
        settings.LoadSettings();
        QDir().mkpath(settings.LOCALPATH);
        ConnectOptionsTimings timings;
        timings.connectTimeoutMs = 500;
        timings.replyTimeoutMs = 400;
        logic = std::make_unique<TConnectOptionsLogic>(
            TConnectOptionsLogic::Parts{settings, documents, power, prompt}, timings);
        logic->FormActivate();
    }

    void fillBoxes(const QString& clientName = QStringLiteral("PC 07"))
    {
        logic->boxes.server = MasterAddress;
        logic->boxes.port = QString::number(BasePort);
        logic->boxes.clientName = clientName;
        logic->editsChanged();
    }

    // Connect pressed; waits until the dialog has answered.
    void connectAndWait()
    {
        const qsizetype before = prompt.shown.size();
        logic->ConnectClick();
        QTRY_VERIFY_WITH_TIMEOUT(prompt.shown.size() > before && !logic->busy(), 30000);
    }

    std::string ini() const { return test::readFile(folder.path().toStdString() + "/VarnelClient.ini"); }

    QTemporaryDir folder;
    TMainObject settings;
    TreeManager documents;
    MasterConnection IPClient; // the agent's own connection, which the dialog never takes
    testing::RecordingSystemPower power;
    test::RecordingPrompt prompt;
    std::unique_ptr<TConnectOptionsLogic> logic;
};

} // namespace

class ConnectOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        master = std::make_unique<FakeMaster>();
        QVERIFY(master->listen(BasePort, QHostAddress(MasterAddress)));
    }
    void cleanup() { master.reset(); }

    void activationFillsTheBoxesAndLocksTheButtons();
    void aNewPcRegistersInARoomAndRestarts();
    void theProxyPortIsWrittenOnConnectEvenWhenItFails_data();
    void theProxyPortIsWrittenOnConnectEvenWhenItFails();
    void noGroupsLeavesTheListEmptyButARoomCanBeTyped();
    void aRefusedRegistrationSaysWhyAndChangesNothing();
    void noFailureOfTheRegistrationIsSilent_data();
    void noFailureOfTheRegistrationIsSilent();
    void aSilentMasterEndsInAMessageNotAHang();
    void aSignedInAgentsConnectionIsLeftAlone();
    void registerWithoutConnectSendsNothing();

private:
    std::unique_ptr<FakeMaster> master;
};

void ConnectOptionsTest::activationFillsTheBoxesAndLocksTheButtons()
{
    NewPc pc;
    pc.settings.SrvAddress = QStringLiteral("lehrer-pc");
    pc.settings.ClientSign = QStringLiteral("PC 01");
    pc.settings.RoomSign = QStringLiteral("Raum 1");
    pc.logic->boxes.proxy = false;
    pc.logic->FormActivate();
    const auto& boxes = pc.logic->boxes;
    QCOMPARE(boxes.server, QStringLiteral("lehrer-pc"));
    QCOMPARE(boxes.port, QStringLiteral("57000"));
    QCOMPARE(boxes.clientName, QStringLiteral("PC 01"));
    QCOMPARE(boxes.room, QStringLiteral("Raum 1"));
    QVERIFY(boxes.proxy);
    QCOMPARE(boxes.proxyPort, QStringLiteral("3128"));
    QVERIFY(!pc.logic->enabled().connect && !pc.logic->enabled().registerButton && !pc.logic->enabled().programme);
    QVERIFY(!pc.logic->enabled().room);

    pc.logic->editsChanged(); // all three filled
    QVERIFY(pc.logic->enabled().connect);
    pc.logic->boxes.port.clear();
    pc.logic->editsChanged();
    QVERIFY(!pc.logic->enabled().connect);

    pc.logic->ComputerNameClick(QStringLiteral("ein-sehr-langer-rechnername"));
    QCOMPARE(pc.logic->boxes.clientName, QStringLiteral("ein-sehr-langer")); // 15 characters
}

void ConnectOptionsTest::aNewPcRegistersInARoomAndRestarts()
{
    master->setReply("GetGroups", test::replyTree({"Raum 1", "Raum \"2\", hinten"}));
    master->setReply("Register", test::replyTree({"REGISTER OK", " ", "NEW"}));
    NewPc pc;
    const QString ident = pc.settings.ClientGUID;
    QVERIFY(isIdent(ident.toStdString()));
    pc.fillBoxes(QStringLiteral("PC \"7\", links"));
    pc.connectAndWait();
    QCOMPARE(pc.prompt.shown, QStringList{"info: " + connect_text::Connected});
    QCOMPARE(pc.logic->rooms, (QStringList{"Raum 1", "Raum \"2\", hinten"}));
    QVERIFY(pc.logic->enabled().room);
    QVERIFY(!pc.logic->enabled().registerButton);

    pc.logic->roomChosen(QStringLiteral("Raum \"2\", hinten"));
    QVERIFY(pc.logic->enabled().registerButton);
    QVERIFY(!pc.logic->enabled().connect);
    QSignalSpy finished(pc.logic.get(), &TConnectOptionsLogic::finished);
    pc.logic->RegisterClick();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.first().first().toBool(), true);

    // The wire: the ident bare, the texts quoted with their quotes doubled, read back whole.
    QCOMPARE(master->lines.size(), 2);
    QCOMPARE(master->lines[0], std::string("GetGroups"));
    const std::string registerLine = master->lines[1];
    QCOMPARE(registerLine, "Register," + ident.toStdString() + ",\"PC \"\"7\"\", links\",\"Raum \"\"2\"\", hinten\"");
    QCOMPARE(CommandLine::split(registerLine),
             (std::vector<std::string>{"Register", ident.toStdString(), "PC \"7\", links", "Raum \"2\", hinten"}));

    // "VarnelClient.ini" holds what the dialog writes, in its order.
    QCOMPARE(pc.ini(), "[OTHER]\r\nVALUE0=1\r\n"
                       "[CONNECT]\r\nBLOCKPORT=3128\r\nSrvAddress=127.0.0.150\r\nSrvPort=41000\r\nRegister=1\r\n"
                       "AutoRestore=1\r\n"
                       "[GROUP]\r\nGroupSign=\r\nGroupGUID=\r\n"
                       "[ROOM]\r\nRoomSign=Raum \"2\", hinten\r\nRoomGUID= \r\n"
                       "[IDENT]\r\nClientSign=PC \"7\", links\r\nClientGUID="
                           + ident.toStdString() + "\r\n");
    QCOMPARE(pc.prompt.shown, (QStringList{"info: " + connect_text::Connected, "install", "info: " + connect_text::Registered}));
    QCOMPARE(pc.power.reboots, 1);
    QCOMPARE(pc.power.powerOffs, 0);
    QVERIFY(!pc.logic->connection().isConnected());
    QVERIFY(pc.settings.Register);
    QCOMPARE(pc.settings.RoomGUID, QStringLiteral(" "));
    QCOMPARE(pc.documents.RestrictTree.text(0), std::string("REGISTER OK"));
    QCOMPARE(test::readFile(pc.settings.replyFilePath().toStdString()), test::replyTree({"REGISTER OK", " ", "NEW"}));

    // The next start reads a registered client with the ident that went over the wire.
    TMainObject restarted(pc.folder.path());
    QVERIFY(restarted.LoadSettings());
    QCOMPARE(restarted.ClientGUID, ident);
    QCOMPARE(restarted.SrvPort, int(BasePort));
    QCOMPARE(restarted.RoomSign, QStringLiteral("Raum \"2\", hinten"));
}

void ConnectOptionsTest::theProxyPortIsWrittenOnConnectEvenWhenItFails_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // how the one message begins
    QTest::addColumn<QString>("written"); // "VALUE0,BLOCKPORT", or empty when nothing may be written
    const QString failed = "info: " + connect_text::NotConnected + connect_text::Cause; // and the socket's reason
    QTest::newRow("proxy port") << true << "3128" << failed << "1,3128";
    QTest::newRow("leading zeros") << true << "08080" << failed << "1,8080";
    QTest::newRow("no proxy") << false << "" << failed << "0,80";
    QTest::newRow("no proxy, port left") << false << "3128" << failed << "0,80";
    QTest::newRow("empty") << true << "" << "error: " + connect_text::PortMissing << "";
    QTest::newRow("zero") << true << "0" << "error: " + connect_text::PortInvalid << "";
    QTest::newRow("too big") << true << "65536" << "error: " + connect_text::PortInvalid << "";
    QTest::newRow("negative") << true << "-1" << "error: " + connect_text::PortInvalid << "";
    QTest::newRow("rule text") << true << "80 ACCEPT" << "error: " + connect_text::PortInvalid << "";
}

void ConnectOptionsTest::theProxyPortIsWrittenOnConnectEvenWhenItFails()
{
    QFETCH(bool, proxy);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, written);
    master.reset(); // nobody answers
    NewPc pc;
    pc.fillBoxes();
    pc.logic->boxes.proxy = proxy;
    pc.logic->boxes.proxyPort = typed;
    QSignalSpy focus(pc.logic.get(), &TConnectOptionsLogic::focusProxyPort);
    pc.connectAndWait();
    QCOMPARE(pc.prompt.shown.size(), 1);
    QVERIFY2(pc.prompt.shown[0].startsWith(message), qPrintable(pc.prompt.shown[0]));
    QCOMPARE(focus.size(), written.isEmpty() ? 1 : 0);
    const QStringList values = written.split(',');
    QCOMPARE(pc.ini(), written.isEmpty() ? std::string("<missing>")
                                         : "[OTHER]\r\nVALUE0=" + values[0].toStdString() + "\r\n[CONNECT]\r\nBLOCKPORT="
                                               + values[1].toStdString() + "\r\n");
}

void ConnectOptionsTest::noGroupsLeavesTheListEmptyButARoomCanBeTyped()
{
    master->setReply("GetGroups", test::replyTree({"NO GROUPS FOUND"}));
    NewPc pc;
    pc.fillBoxes();
    pc.connectAndWait();
    QCOMPARE(pc.prompt.shown, QStringList{"info: " + connect_text::Connected});
    QVERIFY(pc.logic->rooms.isEmpty());
    QVERIFY(pc.logic->enabled().room);
    pc.logic->roomChosen(QString());
    QVERIFY(!pc.logic->enabled().registerButton);
    pc.logic->roomChosen(QStringLiteral("Werkraum"));
    QVERIFY(pc.logic->enabled().registerButton);
}

void ConnectOptionsTest::aRefusedRegistrationSaysWhyAndChangesNothing()
{
    master->setReply("GetGroups", test::replyTree({"Raum 1"}));
    master->setReply("Register", test::replyTree({"ERROR", "database is locked", "REGISTER OK", " ", "ALTER"}));
    NewPc pc;
    pc.fillBoxes();
    pc.connectAndWait();
    pc.logic->roomChosen(QStringLiteral("Raum 1"));
    pc.logic->RegisterClick();
    QTRY_COMPARE_WITH_TIMEOUT(pc.prompt.shown.size(), 2, 30000);
    QCOMPARE(pc.prompt.shown.last(), QStringLiteral("info: Registrierung fehlgeschlagen!\rERROR\rGrund: database is locked"));
    QVERIFY(!pc.settings.Register);
    QCOMPARE(pc.ini(), std::string("[OTHER]\r\nVALUE0=1\r\n[CONNECT]\r\nBLOCKPORT=3128\r\n"));
    QCOMPARE(pc.power.reboots, 0);
    QVERIFY(pc.logic->connection().isConnected()); // the dialog stays, another room may be tried
}

// After the master said "REGISTER OK": a step of the installation that failed is named, a restart
// that failed is told, a registration this PC cannot keep is no registration.
void ConnectOptionsTest::noFailureOfTheRegistrationIsSilent_data()
{
    QTest::addColumn<QStringList>("installFailures");
    QTest::addColumn<QString>("rebootFailure");
    QTest::addColumn<bool>("iniWritable");
    QTest::addColumn<QStringList>("shownAfterConnected");
    const QString failedStep = QStringLiteral("Dienst \"WinVNC4\": systemctl enable failed");
    QTest::newRow("a step of the installation failed")
        << QStringList{failedStep} << QString() << true
        << QStringList{"install", "info: " + connect_text::RegisteredIncomplete + "\r- " + failedStep + "\r"
                                      + connect_text::RestartFollows};
    QTest::newRow("the restart failed")
        << QStringList() << "Access denied" << true
        << QStringList{"install", "info: " + connect_text::Registered, "error: " + connect_text::RestartFailed + "Access denied"};
    QTest::newRow("the restart failed later")
        << QStringList() << "later:logind refused" << true
        << QStringList{"install", "info: " + connect_text::Registered, "error: " + connect_text::RestartFailed + "logind refused"};
    QTest::newRow("the settings cannot be written")
        << QStringList() << QString() << false
        << QStringList{"info: " + connect_text::RegisterFailed + connect_text::NotStored};
}

void ConnectOptionsTest::noFailureOfTheRegistrationIsSilent()
{
    QFETCH(QStringList, installFailures);
    QFETCH(QString, rebootFailure);
    QFETCH(bool, iniWritable);
    QFETCH(QStringList, shownAfterConnected);
    master->setReply("GetGroups", test::replyTree({"Raum 1"}));
    master->setReply("Register", test::replyTree({"REGISTER OK", " ", "NEW"}));
    NewPc pc;
    pc.prompt.installFailures = installFailures;
    if (rebootFailure.startsWith("later:"))
        pc.power.rebootFailsLater = rebootFailure.mid(6).toStdString();
    else
        pc.power.rebootFailure = rebootFailure.toStdString();
    pc.fillBoxes();
    pc.connectAndWait();
    if (!iniWritable) // a folder in the settings file's place: it cannot be replaced
        QVERIFY(QFile::remove(pc.folder.filePath("VarnelClient.ini"))
                && QDir().mkpath(pc.folder.filePath("VarnelClient.ini/in-the-way")));
    QSignalSpy finished(pc.logic.get(), &TConnectOptionsLogic::finished);
    pc.logic->roomChosen(QStringLiteral("Raum 1"));
    pc.logic->RegisterClick();
    QTRY_COMPARE_WITH_TIMEOUT(pc.prompt.shown.size(), 1 + shownAfterConnected.size(), 30000);
    QCOMPARE(pc.prompt.shown.mid(1), shownAfterConnected);
    QCOMPARE(finished.size(), iniWritable ? 1 : 0);
    QCOMPARE(pc.power.reboots, iniWritable ? 1 : 0);
    QCOMPARE(pc.settings.Register, iniWritable);
}

void ConnectOptionsTest::aSilentMasterEndsInAMessageNotAHang()
{
    // No reply to GetGroups: after the time-out, the connection message.
    NewPc pc;
    pc.fillBoxes();
    const QString timedOut = QStringLiteral("Keine Antwort vom Server (Zeitüberschreitung)");
    pc.connectAndWait();
    QCOMPARE(pc.prompt.shown, QStringList{"info: " + connect_text::NotConnected + connect_text::Cause + timedOut});
    QVERIFY(!pc.logic->connection().isConnected());
    QVERIFY(!pc.logic->enabled().room);

    // No reply to Register: after the time-out, the registration failed, in German.
    master->setReply("GetGroups", test::replyTree({"Raum 1"}));
    pc.prompt.shown.clear();
    pc.connectAndWait();
    pc.logic->roomChosen(QStringLiteral("Raum 1"));
    pc.logic->RegisterClick();
    QVERIFY(pc.logic->busy());
    QTRY_COMPARE_WITH_TIMEOUT(pc.prompt.shown.size(), 2, 30000);
    QCOMPARE(pc.prompt.shown.last(),
        "info: " + connect_text::RegisterFailed + connect_text::NoAnswer + connect_text::Cause + timedOut);
    QVERIFY(!pc.logic->busy());
    QVERIFY(!pc.settings.Register);
    QCOMPARE(pc.power.reboots, 0);

    // The teacher sign-in on the same connection waits no longer either, and says so in German.
    bool connected = false;
    pc.IPClient.connectToMaster(MasterAddress, BasePort, 1000, [&](bool ok, const QString&) { connected = ok; });
    QTRY_VERIFY(connected);
    TeacherSignIn signIn(pc.settings, pc.documents, pc.IPClient, 300);
    QString failure;
    signIn.CheckLogin(QStringLiteral("lehrer"), QStringLiteral("geheim"),
                      [&](TeacherSignIn::Outcome outcome, const QString& error) {
                          failure = outcome == TeacherSignIn::Outcome::Failed ? error : QStringLiteral("not failed");
                      });
    QTRY_COMPARE_WITH_TIMEOUT(failure, timedOut, 30000);
}

void ConnectOptionsTest::aSignedInAgentsConnectionIsLeftAlone()
{
    // The agent is signed in on its connection; the dialog reaches the master on one of its own.
    master->setReply("GetGroups", test::replyTree({"Raum 1"}));
    NewPc pc;
    bool signedIn = false;
    pc.IPClient.connectToMaster(MasterAddress, BasePort, 1000, [&](bool ok, const QString&) { signedIn = ok; });
    QTRY_VERIFY(signedIn);
    pc.fillBoxes();
    pc.connectAndWait();
    QCOMPARE(pc.prompt.shown, QStringList{"info: " + connect_text::Connected});
    QCOMPARE(pc.logic->rooms, QStringList{"Raum 1"});
    QCOMPARE(master->connectionCount, 2);
    QCOMPARE(master->lines, QList<std::string>{"GetGroups"});
    QVERIFY(pc.IPClient.isConnected());
    // Closing the dialog ends its connection, not the agent's.
    pc.logic->FormClose();
    QVERIFY(!pc.logic->connection().isConnected());
    QVERIFY(pc.IPClient.isConnected());
}

void ConnectOptionsTest::registerWithoutConnectSendsNothing()
{
    NewPc pc;
    pc.fillBoxes();
    pc.logic->roomChosen(QStringLiteral("Raum 1"));
    pc.logic->RegisterClick();
    QTest::qWait(100);
    QVERIFY(pc.prompt.shown.isEmpty());
    QCOMPARE(master->connectionCount, 0);
    QVERIFY(!pc.logic->busy());
}

QTEST_GUILESS_MAIN(ConnectOptionsTest)
#include "ConnectOptionsTest.moc"
