// A crash of the master in the middle of a burst of sign-ins, on both engines: the command server
// runs in a process of its own (master-command-server-host), is killed with SIGKILL while 200 PCs
// sign in, and started again. The database opens and holds no half sign-in; after the restart
// CONNECTED holds exactly the PCs that came back.
#include "master/tests/TestDatabases.h"
#include "master/tests/support/PlainSocket.h"
#include "master/tests/support/TestPorts.h"

#include "common/BlockParser.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::PlainSocket;

namespace {

const quint16 Port = varnel::master::test::portOfThisProcess(46800);
constexpr int Pcs = 200;

QString ident(int i)
{
    return QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QLatin1Char('0')).toUpper();
}

std::string loginLine(int i)
{
    return QStringLiteral("LOGIN,\"PC %1\",%2,\"Raum 1\",\"schueler\"\r\n").arg(i).arg(ident(i)).toStdString();
}

// PCs from 127.0.5.1 and up, ten on each address; each sends its LOGIN at once.
struct Room {
    explicit Room(int count)
    {
        for (int i = 0; i < count; ++i) {
            pcs.push_back(std::make_unique<PlainSocket>(QStringLiteral("127.0.5.%1").arg(1 + i / 10), Port));
            lines.push_back(loginLine(i));
            sent.push_back(0);
            answers.emplace_back();
        }
    }
    // Sends what is left and reads; the number of PCs that have their whole reply.
    int step()
    {
        int answered = 0;
        for (std::size_t i = 0; i < pcs.size(); ++i) {
            pcs[i]->push(lines[i], sent[i]);
            answers[i].feed(pcs[i]->receive());
            if (!replied[i] && answers[i].takeBlock())
                replied[i] = true;
            answered += replied[i] ? 1 : 0;
        }
        return answered;
    }
    std::vector<std::unique_ptr<PlainSocket>> pcs;
    std::vector<std::string> lines;
    std::vector<std::size_t> sent;
    std::vector<BlockParser> answers;
    std::vector<bool> replied = std::vector<bool>(Pcs, false);
};

} // namespace

class SignInCrashTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:

    void aCrashDuringSignInsLeavesNoHalfSignIn();

private:
    QStringList databaseArguments() const;
    bool startHost(QProcess& host, int registerCount);
    std::unique_ptr<db::Database> openDatabase() const;

    QTemporaryDir folder;
};

QStringList SignInCrashTest::databaseArguments() const
{
    QFETCH_GLOBAL(QString, engine);
    if (const test::PostgresScratch* scratch = engines.scratchFor(engine))
        return {QStringLiteral("--postgres"), test::postgresHost(), QString::number(test::postgresPort()), test::postgresUser(),
            scratch->name()};
    return {folder.path()};
}

bool SignInCrashTest::startHost(QProcess& host, int registerCount)
{
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(COMMAND_SERVER_HOST),
        QStringList{QString::number(Port)} + databaseArguments() + QStringList{QString::number(registerCount)});
    return host.waitForReadyRead(30000) && host.readAll().startsWith("ready");
}

std::unique_ptr<db::Database> SignInCrashTest::openDatabase() const
{
    QFETCH_GLOBAL(QString, engine);
    if (const test::PostgresScratch* scratch = engines.scratchFor(engine))
        return db::Database::openPostgres(test::postgresHost(), test::postgresPort(), scratch->name(), test::postgresUser(), {});
    return db::Database::openSqlite(folder.filePath(QStringLiteral("TABLARO.sqlite")));
}

void SignInCrashTest::aCrashDuringSignInsLeavesNoHalfSignIn()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine == QStringLiteral("postgres")) {
        // The scratch database starts empty, like the SQLite folder.
        auto db = openDatabase();
        db->execute(QStringLiteral("DELETE FROM REGCLIENTS"));
        db->execute(QStringLiteral("DELETE FROM CONNECTED"));
    }
    {
        QProcess host;
        QVERIFY(startHost(host, Pcs));
        Room room(Pcs);
        int answered = 0;
        for (int round = 0; round < 20000 && answered == 0; ++round)
            answered = (::usleep(200), room.step());
        QVERIFY(answered > 0);
        ::kill(static_cast<pid_t>(host.processId()), SIGKILL); // in the middle of the burst
        QVERIFY(host.waitForFinished(10000));
    }
    {
        // The database opens; every row it holds is a whole sign-in of a registered PC.
        auto db = openDatabase();
        const int rows = db->scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")).toInt();
        QVERIFY(rows <= Pcs);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_CREATESTAMP IS NULL OR CON_ROOM IS NULL "
                                           "OR CON_USERSIGN IS NULL OR CON_IP IS NULL OR CON_USERNAME IS NULL "
                                           "OR CON_LFDNR NOT IN (SELECT RGC_IDENT FROM REGCLIENTS)"))
                     .toInt(),
            0);
    }
    {
        // After the restart, 50 PCs come back: CONNECTED holds exactly them.
        QProcess host;
        QVERIFY(startHost(host, 0));
        constexpr int Back = 50;
        Room room(Back);
        int answered = 0;
        for (int round = 0; round < 200000 && answered < Back; ++round)
            answered = (::usleep(200), room.step());
        QCOMPARE(answered, Back);
        auto db = openDatabase();
        QSqlQuery q = db->query(QStringLiteral("SELECT CON_LFDNR FROM CONNECTED ORDER BY CON_LFDNR"));
        QStringList signedIn;
        while (q.next())
            signedIn << q.value(0).toString();
        QStringList expected;
        for (int i = 0; i < Back; ++i)
            expected << ident(i);
        QCOMPARE(signedIn, expected);
        host.kill();
        host.waitForFinished(10000);
    }
}

QTEST_GUILESS_MAIN(SignInCrashTest)
#include "SignInCrashTest.moc"
