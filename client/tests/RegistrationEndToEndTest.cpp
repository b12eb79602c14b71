// A new pupil PC registers with a master built from this repository (its command server, request
// workers and database in a process of their own), appears in REGCLIENTS, and after the restart
// signs in; while signed in it moves itself to another room from the dialog, and a PC set up anew
// under its name is refused with the reason.
#include "client/core/ClientAgent.h"
#include "client/core/TConnectOptionsLogic.h"
#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/RecordingPrompt.h"
#include "platform/testing/RecordingSystemPower.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace varnel;
using namespace varnel::client;

namespace {

const QString MasterAddress = QStringLiteral("127.0.0.151");
constexpr int BasePort = 41100;

// The short intervals of the agent tests, with room for a real master's database on a busy machine.
SignInTimings quickSignIn()
{
    SignInTimings timings = test::shortTimings();
    timings.connectTimeoutMs = 1000;
    timings.replyTimeoutMs = 3000;
    return timings;
}

std::unique_ptr<ClientAgent> startAgent(TMainObject& settings)
{
    ClientAgentOptions options;
    options.timings = quickSignIn();
    options.listenAddress = QHostAddress(MasterAddress);
    options.userName = [] { return std::string("schueler"); };
    return std::make_unique<ClientAgent>(settings, options);
}

} // namespace

class RegistrationEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aNewPcRegistersAndThenSignsIn();

private:
    QStringList rows(const QString& sql, const QString& ident);

    QProcess master;
    QString databaseFile;
};

void RegistrationEndToEndTest::initTestCase()
{
    master.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    master.start(QStringLiteral(VARNEL_MASTER_HOST), {MasterAddress, QString::number(BasePort), QStringLiteral("Raum 1")});
    QTRY_VERIFY_WITH_TIMEOUT(master.canReadLine() || master.state() == QProcess::NotRunning, 15000);
    const QString ready = QString::fromLocal8Bit(master.readLine()).trimmed();
    QVERIFY2(ready.startsWith(QStringLiteral("READY ")), qPrintable(ready));
    databaseFile = ready.mid(6);
}

void RegistrationEndToEndTest::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    master.terminate();
    if (!master.waitForFinished(5000))
        master.kill();
}

QStringList RegistrationEndToEndTest::rows(const QString& sql, const QString& ident)
{
    QSqlDatabase db = QSqlDatabase::contains(QStringLiteral("check")) ? QSqlDatabase::database(QStringLiteral("check"))
                                                                       : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(databaseFile);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.isOpen() && !db.open())
        return {QStringLiteral("cannot open ") + databaseFile};
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(ident);
    query.exec();
    QStringList result;
    while (query.next())
        result << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
    return result;
}

void RegistrationEndToEndTest::aNewPcRegistersAndThenSignsIn()
{
    QTemporaryDir folder;
    const QString sign = QStringLiteral("PC \"Ä\", links");
    QString ident;
    {
        // First start: not registered, so the connection dialog opens before anything else.
        TMainObject settings(folder.path());
        std::unique_ptr<ClientAgent> agent = startAgent(settings);
        std::function<void()> dialogClosed;
        agent->hooks().openConnectOptions = [&](std::function<void()> done) { dialogClosed = std::move(done); };
        agent->firstActivation();
        QVERIFY(dialogClosed);
        ident = settings.ClientGUID;

        testing::RecordingSystemPower power;
        test::RecordingPrompt prompt;
        TConnectOptionsLogic dialog({settings, agent->documents(), power, prompt});
        QSignalSpy finished(&dialog, &TConnectOptionsLogic::finished);
        dialog.FormActivate();
        dialog.boxes.server = MasterAddress;
        dialog.boxes.port = QString::number(BasePort);
        dialog.boxes.clientName = sign;
        dialog.editsChanged();
        dialog.ConnectClick();
        QTRY_COMPARE_WITH_TIMEOUT(prompt.shown.size(), 1, 10000);
        QCOMPARE(prompt.shown.first(), "info: " + connect_text::Connected);
        QCOMPARE(dialog.rooms, QStringList{"Raum 1"});
        dialog.roomChosen(dialog.rooms.first());
        dialog.RegisterClick();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(power.reboots, 1);
        QCOMPARE(rows(QStringLiteral("SELECT RGC_SIGN, RGC_ROOM FROM REGCLIENTS WHERE RGC_IDENT = ?"), ident),
                 QStringList{sign + "|Raum 1"});
        agent->shutDown();
    }

    // After the restart: registered, so the agent signs in at once.
    TMainObject settings(folder.path());
    std::unique_ptr<ClientAgent> agent = startAgent(settings);
    QSignalSpy signedIn(&agent->signIn(), &SignInLoop::signedIn);
    agent->firstActivation();
    QCOMPARE(settings.ClientGUID, ident);
    QTRY_COMPARE_WITH_TIMEOUT(signedIn.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(
        rows(QStringLiteral("SELECT CON_USERSIGN, CON_USERNAME FROM CONNECTED WHERE CON_LFDNR = ?"), ident),
        QStringList{sign + "|schueler"}, 5000);

    // "Optionen" while signed in: the dialog reaches the master and moves the PC to another room.
    {
        testing::RecordingSystemPower power;
        test::RecordingPrompt prompt;
        TConnectOptionsLogic dialog({settings, agent->documents(), power, prompt});
        QSignalSpy finished(&dialog, &TConnectOptionsLogic::finished);
        dialog.FormActivate();
        dialog.editsChanged();
        dialog.ConnectClick();
        QTRY_COMPARE_WITH_TIMEOUT(prompt.shown.size(), 1, 10000);
        QCOMPARE(prompt.shown.first(), "info: " + connect_text::Connected);
        dialog.roomChosen(QStringLiteral("Raum 2"));
        dialog.RegisterClick();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(power.reboots, 1);
        QCOMPARE(rows(QStringLiteral("SELECT RGC_SIGN, RGC_ROOM FROM REGCLIENTS WHERE RGC_IDENT = ?"), ident),
                 QStringList{sign + "|Raum 2"});
        QVERIFY(agent->IPClient().isConnected()); // the agent stayed signed in meanwhile
    }
    agent->shutDown();

    // The same PC set up anew (a new ident) under its old name: refused, and the dialog says why.
    QTemporaryDir otherFolder;
    TMainObject anew(otherFolder.path());
    anew.LoadSettings();
    QDir().mkpath(anew.LOCALPATH);
    TreeManager documents;
    testing::RecordingSystemPower power;
    test::RecordingPrompt prompt;
    TConnectOptionsLogic dialog({anew, documents, power, prompt});
    dialog.FormActivate();
    dialog.boxes.server = MasterAddress;
    dialog.boxes.port = QString::number(BasePort);
    dialog.boxes.clientName = QStringLiteral("pc \"ä\", LINKS"); // as the console compares names
    dialog.editsChanged();
    dialog.ConnectClick();
    QTRY_COMPARE_WITH_TIMEOUT(prompt.shown.size(), 1, 10000);
    dialog.roomChosen(QStringLiteral("Raum 1"));
    dialog.RegisterClick();
    QTRY_COMPARE_WITH_TIMEOUT(prompt.shown.size(), 2, 10000);
    QVERIFY2(prompt.shown.last().startsWith("info: " + connect_text::RegisterFailed + "ERROR" + connect_text::Cause)
                 && prompt.shown.last().contains(QStringLiteral("bereits für einen anderen PC registriert")),
             qPrintable(prompt.shown.last()));
    QCOMPARE(power.reboots, 0);
    QVERIFY(!anew.Register);
    QVERIFY(rows(QStringLiteral("SELECT RGC_SIGN, RGC_ROOM FROM REGCLIENTS WHERE RGC_IDENT = ?"), anew.ClientGUID).isEmpty());
}

QTEST_GUILESS_MAIN(RegistrationEndToEndTest)
#include "RegistrationEndToEndTest.moc"
