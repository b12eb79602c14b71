// The lesson view without its window, on SQLite and on PostgreSQL, with the master's real command
// server and fake pupil PCs on 127.0.7.x: the tree and its menu, packages sent side by side with
// one PC offline, the pupils' LESSON and WORKRESULT lines (only from the PC's own address), results
// fetched into the distribution's folder byte for byte (also slowly, and again after a failure),
// written there only when whole, with what a crash left cleared at the next start, collecting and
// releasing, a restart between sending and handing in, and a PC that signs in under another PC's
// name to take over its row.
#include "master/core/db/Distributions.h"
#include "master/core/db/Connected.h"
#include "master/core/lessons/LessonResultsFolder.h"
#include "master/core/lessons/TLessonProvideLogic.h"
#include "master/core/net/ReplyFile.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/support/BlackHole.h"
#include "master/tests/support/DistributedLesson.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RawClient.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"

#include "common/BlockParser.h"
#include "common/CommandLine.h"
#include "common/LessonPackage.h"
#include "common/TKvStreams.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::lessons;
using varnel::master::test::FakePupil;
using varnel::master::test::MasterFixture;
using varnel::master::test::RawClient;
namespace seed = varnel::master::test::seed;

namespace {

// 40000 to 40409: no other test listens there (the pupil-side lesson tests take 43500 to 43700).
const int BasePort = 40000 + int(test::portOfThisProcess(0) % 40) * 10;
using seed::DistributedLesson;
const QString Teacher = DistributedLesson::Teacher;
const QString Lesson = DistributedLesson::Lesson;
const QString Distribution = DistributedLesson::Distribution;
const QString ClassIdent = QStringLiteral("{40000000-0000-0000-0000-000000000001}");
const QDate DistributionDate = DistributedLesson::Date;

// The pupil PCs of the room: name, address, client ident, pupil row ident.
struct Pc {
    QString sign;
    QString address;
    QString client;
    QString row;
};
const Pc Pc1{QStringLiteral("PC01"), QStringLiteral("127.0.7.1"), QStringLiteral("{50000000-0000-0000-0000-000000000001}"),
    QStringLiteral("{60000000-0000-0000-0000-000000000001}")};
const Pc Pc2{QStringLiteral("PC02"), QStringLiteral("127.0.7.2"), QStringLiteral("{50000000-0000-0000-0000-000000000002}"),
    QStringLiteral("{60000000-0000-0000-0000-000000000002}")};
const Pc Pc3{QStringLiteral("PC03"), QStringLiteral("127.0.7.3"), QStringLiteral("{50000000-0000-0000-0000-000000000003}"),
    QStringLiteral("{60000000-0000-0000-0000-000000000003}")};
const QString Stranger = QStringLiteral("127.0.7.9");

// Set by lesson-view-dropped-syn.sh, which runs in a network namespace of its own without the
// test PostgreSQL.
bool droppedSynRun()
{
    return qEnvironmentVariableIsSet("VARNEL_TEST_DROPPED_PC");
}

quint16 port(PortOffset offset)
{
    return quint16(portFor(BasePort, offset));
}

// A LESSON or WORKRESULT line as the agent writes it.
std::string pupilLine(const char* keyword, const QString& first, const QString& last, const QString& sign,
    const QString& ident = Distribution + QLatin1Char('"'))
{
    return CommandLineWriter(keyword)
        .quoted("7b")
        .quoted(last.toStdString())
        .quoted(first.toStdString())
        .bare(ident.toStdString())
        .quoted(sign.toStdString())
        .text();
}

std::string loginLine(const Pc& pc)
{
    return QStringLiteral("LOGIN,\"%1\",%2,\"Raum 1\",\"schueler\"").arg(pc.sign, pc.client).toStdString();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A pupil PC's command port that answers GET_WORKRESULT with its result in pieces, one every
// `pause` ms, as a slow network delivers it.
class SlowPupil : public QObject {
public:
    SlowPupil(const QString& address, quint16 port, QByteArray result, int pieces, int pause)
        : block(QByteArray::fromStdString(encodeBlock(result.toStdString()))), pieces(pieces), pause(pause)
    {
        server.listen(QHostAddress(address), port);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().contains("GET_WORKRESULT"))
                    return;
                auto* timer = new QTimer(socket);
                connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent = qsizetype(0)]() mutable {
                    const qsizetype piece = (block.size() + this->pieces - 1) / this->pieces;
                    socket->write(block.mid(sent, piece));
                    sent += piece;
                    if (sent >= block.size())
                        timer->stop();
                });
                timer->start(this->pause);
            });
        });
    }

private:
    QTcpServer server;
    QByteArray block;
    int pieces;
    int pause;
};

} // namespace

class LessonViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data()
    {
        if (!droppedSynRun()) {
            test::BothEngines::addRows();
            return;
        }
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void initTestCase()
    {
        if (!droppedSynRun())
            QVERIFY2(engines.start(), "no test PostgreSQL: run the tests through scripts/test");
    }
    void cleanupTestCase() { engines.stop(); }
    void init();
    void cleanup();

    void treeShowsLevelsStatesAndTheMenuOfEachRow();
    void distributionsOfOneDayWithoutAClassReadApart();
    void aLessonLineMarksThePupilWorkingAndKeepsTheNames();
    void linesFromAnotherAddressOrWithoutTheStrayCharacterChangeNothing();
    void aResultIsStoredByteForByteUnderTheDistributionsDate();
    void twoPcsOfOneNameAreBothMarkedAndTheLastIsFetched();
    void hostileNamesStayInsideTheResultsFolder();
    void aSlowButSteadyResultIsStoredWhole();
    void aResultAppearsInItsFolderOnlyWhenWhole();
    void whatACrashLeftOfAResultIsClearedAtTheNextStart();
    void aPcSigningInUnderAnotherPcsNameTakesOverNothing();
    void aFailedFetchShowsNoResultAndCollectingFetchesAgain();
    void sendingReachesTheOnlinePcsAndAReloadShowsTheStoredState();
    void collectingAndReleasingAskFirstAndTellUnreachablePcs();
    void aRestartBetweenSendingAndHandingInLosesNothing();
    void aSecondHandInAfterSendingAgainKeepsBothResults();
    void aResultIsTheTeachersAloneOrTheGroupsInASharedHome();
    void aPcWhoseSynsAreDroppedHoldsUpNoOther();

private:
    void seedPupil(const Pc& pc, int status = 0, const QString& first = {}, const QString& last = {});
    void startMaster();
    // A pupil PC signed in through the command server; it stays connected.
    RawClient& signIn(const Pc& pc);
    void send(RawClient& client, const std::string& line);
    int position(const QString& ident) const;
    const LessonTreeRow& rowOf(const Pc& pc) const { return logic->rows()[std::size_t(position(pc.row))]; }
    QString resultsFolder() const;

    test::BothEngines engines;
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<MasterCommandServer> server;
    std::unique_ptr<TLessonProvideLogic> logic;
    std::vector<std::unique_ptr<RawClient>> clients;
};

void LessonViewTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    fixture->useDataFolder(QStringLiteral("MEIER"));
    fixture->main.SignedInUser.USR_IDENT = Teacher;
    fixture->main.BasePort = BasePort;
    for (const Pc& pc : {Pc1, Pc2, Pc3})
        seed::client(fixture->db(), pc.client, pc.sign);
    seed::distributedLesson(fixture->db(), {{}, QStringLiteral("Template_blatt.doc"), ClassIdent});
}

void LessonViewTest::cleanup()
{
    clients.clear();
    logic.reset();
    server.reset();
    fixture.reset();
}

void LessonViewTest::seedPupil(const Pc& pc, int status, const QString& first, const QString& last)
{
    seed::distributedLessonPupil(fixture->db(), pc.row, pc.client, status, first, last);
}

void LessonViewTest::startMaster()
{
    // The server signs every PC out when it starts, as the master's start does.
    server = std::make_unique<MasterCommandServer>(fixture->main);
    server->listen(port(PortOffset::MasterCommand), QHostAddress(QStringLiteral("127.0.0.1")));
    logic = std::make_unique<TLessonProvideLogic>(fixture->main);
    logic->ReloadLessonView();
}

RawClient& LessonViewTest::signIn(const Pc& pc)
{
    auto& client = clients.emplace_back(std::make_unique<RawClient>(pc.address, port(PortOffset::MasterCommand)));
    [&] { QVERIFY(client->connected()); }();
    client->sendLine(loginLine(pc));
    client->readBlock();
    return *client;
}

void LessonViewTest::send(RawClient& client, const std::string& line)
{
    // The server handles a connection's lines in their order on the main thread: once the reply
    // to a GetGroups sent after the line is there, the line has been handled.
    client.sendLine(line);
    client.sendLine("GetGroups");
    [&] { QVERIFY(client.readBlock(30000).has_value()); }();
}

int LessonViewTest::position(const QString& ident) const
{
    const auto& rows = logic->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ident == ident)
            return int(i);
    return -1;
}

QString LessonViewTest::resultsFolder() const
{
    return LessonResultsFolder::path(fixture->main.DataDir, QStringLiteral("MEIER"), QStringLiteral("Bruchrechnen"),
        QStringLiteral("7b"), DistributionDate);
}

void LessonViewTest::treeShowsLevelsStatesAndTheMenuOfEachRow()
{
    seedPupil(Pc2, 3, QStringLiteral("Anna"), QStringLiteral("Berg"));
    seedPupil(Pc1, 2, QStringLiteral("Ben"), QStringLiteral("Kurz"));
    startMaster();
    seed::signedIn(fixture->db(), {Pc1.client, db::currentStamp(), QStringLiteral("Raum 1"), Pc1.sign, Pc1.address, {}});
    logic->ReloadLessonView();

    const auto& rows = logic->rows();
    QCOMPARE(rows.size(), std::size_t(5));
    QCOMPARE(rows[0].sign, QStringLiteral("Mathematik"));
    QCOMPARE(rows[1].sign, QStringLiteral("Bruchrechnen"));
    QCOMPARE(rows[2].level, LessonRowLevel::Distribution);
    QCOMPARE(rows[2].sign, QLocale().toString(DistributionDate, QLocale::ShortFormat) + QStringLiteral(" - 7b - Raum 1"));
    QCOMPARE(rows[2].classId, ClassIdent);
    // Pupil rows by the PC's name, the names as the pupil's line gives them (family name first),
    // the stored state.
    QCOMPARE(rows[3].sign, Pc1.sign);
    QCOMPARE(rows[3].student, QStringLiteral("Kurz, Ben"));
    QCOMPARE(logic->workTextOf(rows[3]), QStringLiteral("arbeitet"));
    QCOMPARE(rows[3].connectIp, Pc1.address);
    QCOMPARE(TLessonProvideLogic::connectText(rows[3].connection), QStringLiteral("verbunden"));
    QCOMPARE(rows[4].sign, Pc2.sign);
    QVERIFY(rows[4].connectIp.isEmpty());
    QCOMPARE(TLessonProvideLogic::connectText(rows[4].connection), QStringLiteral("offline"));
    // Handed in, but no result stored yet.
    QCOMPARE(logic->workTextOf(rows[4]), TLessonProvideLogic::NoResultText);

    using Menu = TLessonProvideLogic::Menu;
    auto menuOf = [&](int i) { return TLessonProvideLogic::UpdateLessonMenu(logic->row(i)); };
    QCOMPARE(TLessonProvideLogic::UpdateLessonMenu(nullptr), Menu{});
    QCOMPARE(menuOf(0), Menu{});
    QCOMPARE(menuOf(1), (Menu{true, false, false, false, false, false, false, false}));
    QCOMPARE(menuOf(2), (Menu{true, true, true, true, true, false, true, false}));
    QCOMPARE(menuOf(3), (Menu{true, true, true, true, true, true, true, true}));
    QCOMPARE(menuOf(4), (Menu{false, false, true, false, false, false, true, false}));

    // Sign-ins and sign-offs follow the PCs by name.
    RawClient& pc2 = signIn(Pc2);
    QTRY_COMPARE(rowOf(Pc2).connectIp, Pc2.address);
    pc2.sendLine("LOGOUT");
    QTRY_VERIFY(rowOf(Pc2).connectIp.isEmpty());
    QCOMPARE(rowOf(Pc2).connection, ConnectState::Offline);
}

// Two distributions of one day for no class: the time each was made tells them apart.
void LessonViewTest::distributionsOfOneDayWithoutAClassReadApart()
{
    using L = DistributedLesson;
    const QString stamps[] = {QStringLiteral("2026-12-01 10:42:00"), QStringLiteral("2026-12-01 11:05:00")};
    const QString idents[] = {QStringLiteral("{70000000-0000-0000-0000-000000000001}"),
        QStringLiteral("{70000000-0000-0000-0000-000000000002}")};
    for (int i = 0; i < 2; ++i)
        seed::distribution(fixture->db(), {idents[i], L::Teacher, stamps[i], L::LessonName, 30, false, false, false,
                                              false, false, false, QString(), QString(), QString(), QString(),
                                              QStringLiteral("0000000000000000000000"), QStringLiteral("0000000000"),
                                              L::Area, QString(), false, QString(), false, L::Room, L::Room, QString(),
                                              QString(), L::Date, 0, L::Lesson});
    startMaster();
    QStringList captions;
    for (const LessonTreeRow& row : logic->rows())
        if (row.level == LessonRowLevel::Distribution)
            captions << row.sign;
    const QString date = QLocale().toString(DistributionDate, QLocale::ShortFormat);
    QCOMPARE(captions, (QStringList{date + QStringLiteral(" - 7b - ") + L::Room,
                           date + QStringLiteral(" 10:42 - ohne Klasse - ") + L::Room,
                           date + QStringLiteral(" 11:05 - ohne Klasse - ") + L::Room}));
}

void LessonViewTest::aLessonLineMarksThePupilWorkingAndKeepsTheNames()
{
    seedPupil(Pc1);
    startMaster();
    RawClient& pc1 = signIn(Pc1);
    send(pc1, pupilLine("LESSON", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));

    QCOMPARE(rowOf(Pc1).work, WorkState::Working);
    QCOMPARE(rowOf(Pc1).student, QStringLiteral("Berg, Anna"));
    QSqlQuery q = fixture->db().query(
        QStringLiteral("SELECT LEC_FIRSTNAME, LEC_LASTNAME, LEC_STATUS, LEC_CLASS, LEC_PROVIDE_DATE FROM LESSONEXPLORCLIENT "
                       "WHERE LEC_IDENT = ?"),
        {Pc1.row});
    QVERIFY(q.next());
    QCOMPARE(db::Database::text(q.value(0)), QStringLiteral("Anna"));
    QCOMPARE(db::Database::text(q.value(1)), QStringLiteral("Berg"));
    QCOMPARE(q.value(2).toInt(), 2);
    QCOMPARE(db::Database::text(q.value(3)), QStringLiteral("7b"));
    QCOMPARE(db::Database::text(q.value(4)).size(), 19);

    // "Aktualisieren" keeps the order.
    logic->ReloadLessonView();
    QCOMPARE(rowOf(Pc1).student, QStringLiteral("Berg, Anna"));
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("arbeitet"));
}

void LessonViewTest::linesFromAnotherAddressOrWithoutTheStrayCharacterChangeNothing()
{
    seedPupil(Pc1);
    seedPupil(Pc2);
    startMaster();
    FakePupil pupil1(Pc1.address, port(PortOffset::ClientCommand));
    signIn(Pc1);
    // PC02 speaks for PC01, from its own address; a PC that never signed in does the same.
    RawClient& pc2 = signIn(Pc2);
    send(pc2, pupilLine("LESSON", QStringLiteral("Eve"), QStringLiteral("Mallory"), Pc1.sign));
    send(pc2, pupilLine("WORKRESULT", QStringLiteral("Eve"), QStringLiteral("Mallory"), Pc1.sign));
    RawClient stranger(Stranger, port(PortOffset::MasterCommand));
    send(stranger, pupilLine("WORKRESULT", QStringLiteral("Eve"), QStringLiteral("Mallory"), Pc1.sign));
    // The ident without its stray character loses its last real one.
    RawClient& pc1 = *clients.front();
    send(pc1, pupilLine("LESSON", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign, Distribution));

    QCOMPARE(rowOf(Pc1).work, WorkState::Untouched);
    QCOMPARE(rowOf(Pc1).student, QString()); // no names: "Angemeldet" stays empty, no stray ","
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLORCLIENT WHERE LEC_STATUS <> 0")), 0);
    QCOMPARE(pupil1.connections().size(), std::size_t(0)); // nothing fetched
}

void LessonViewTest::aResultIsStoredByteForByteUnderTheDistributionsDate()
{
    seedPupil(Pc1);
    startMaster();
    QByteArray result("\xD0\xCF\x11\xE0 Ergebnis\r\n\0mit Nullbyte", 29);
    FakePupil pupil1(Pc1.address, port(PortOffset::ClientCommand));
    pupil1.answerWith(QByteArray::fromStdString(encodeBlock(result.toStdString())));
    RawClient& pc1 = signIn(Pc1);
    QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
    pc1.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));

    QVERIFY(stored.wait(5000));
    const QString file = resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen.doc");
    QCOMPARE(stored.first().at(1).toString(), file);
    QCOMPARE(readFile(file), result);
    QVERIFY(file.contains(QStringLiteral("/LessonResults/MEIER/Bruchrechnen/7b/2026-12-01/")));
    QCOMPARE(pupil1.connections().front()->received, QByteArray("GET_WORKRESULT\r\n"));
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("fertig"));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLORCLIENT WHERE LEC_STATUS = 3")), 1);
}

void LessonViewTest::twoPcsOfOneNameAreBothMarkedAndTheLastIsFetched()
{
    // Two pupil rows of one PC name (the PC was registered twice): one line marks both.
    const Pc twin{Pc1.sign, Pc1.address, QStringLiteral("{50000000-0000-0000-0000-0000000000FF}"),
        QStringLiteral("{60000000-0000-0000-0000-0000000000FF}")};
    seed::client(fixture->db(), twin.client, twin.sign);
    seedPupil(Pc1, 0, QStringLiteral("Anna"), QStringLiteral("Berg"));
    seedPupil(twin, 0, QStringLiteral("Anna"), QStringLiteral("Berg"));
    startMaster();
    FakePupil pupil1(Pc1.address, port(PortOffset::ClientCommand));
    pupil1.answerWith(QByteArray::fromStdString(encodeBlock("zwei")));
    RawClient& pc1 = signIn(Pc1);
    QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
    pc1.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));

    QVERIFY(stored.wait(5000));
    QCOMPARE(logic->rows()[3].work, WorkState::Finished);
    QCOMPARE(logic->rows()[4].work, WorkState::Finished);
    QCOMPARE(stored.first().at(0).toString(), logic->rows()[4].ident);
    QCOMPARE(pupil1.connections().size(), std::size_t(1));
    // Equal names: the PC's name keeps the result apart from the other pupil's.
    QCOMPARE(QDir(resultsFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Anna_Berg_Bruchrechnen_PC01.doc")});
}

void LessonViewTest::hostileNamesStayInsideTheResultsFolder()
{
    seedPupil(Pc1);
    seedPupil(Pc2);
    startMaster();
    FakePupil pupil1(Pc1.address, port(PortOffset::ClientCommand));
    pupil1.answerWith(QByteArray::fromStdString(encodeBlock("boese")));
    FakePupil pupil2(Pc2.address, port(PortOffset::ClientCommand));
    pupil2.answerWith(QByteArray::fromStdString(encodeBlock("ohne Namen")));
    RawClient& pc1 = signIn(Pc1);
    RawClient& pc2 = signIn(Pc2);
    QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
    pc1.sendLine(pupilLine("WORKRESULT", QStringLiteral("../../.."), QStringLiteral("/etc/x"), Pc1.sign));
    pc2.sendLine(pupilLine("WORKRESULT", QString(), QString(), Pc2.sign));

    QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 2, 30000);
    const QString root = LessonResultsFolder::teacherRoot(fixture->main.DataDir, QStringLiteral("MEIER"));
    for (const QList<QVariant>& signal : stored) {
        const QString file = signal.at(1).toString();
        QVERIFY2(QFileInfo(file).absoluteFilePath().startsWith(root + QStringLiteral("Bruchrechnen/7b/")), qPrintable(file));
        QVERIFY(QFile::exists(file));
    }
    QStringList names = QDir(resultsFolder()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral(".._.._..__etc_x_Bruchrechnen.doc"), QStringLiteral("PC02_Bruchrechnen.doc")}));
}

void LessonViewTest::aSlowButSteadyResultIsStoredWhole()
{
    seedPupil(Pc1, 0);
    startMaster();
    // Eight pieces a quarter of a second apart: longer than the grace time in all, but at far more
    // than the minimum rate.
    QByteArray result(256 * 1024, 'x');
    for (int i = 0; i < result.size(); ++i)
        result[i] = char(i * 7);
    logic->setResultMinimumRate({std::chrono::milliseconds(1000), 16 * 1024});
    SlowPupil pupil1(Pc1.address, port(PortOffset::ClientCommand), result, 8, 250);
    RawClient& pc1 = signIn(Pc1);
    QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
    QElapsedTimer clock;
    clock.start();
    pc1.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));

    QVERIFY(stored.wait(10000));
    QVERIFY(clock.elapsed() > 1500);
    QCOMPARE(readFile(stored.first().at(1).toString()), result);
}

void LessonViewTest::aResultAppearsInItsFolderOnlyWhenWhole()
{
    seedPupil(Pc1);
    startMaster();
    QByteArray result(512 * 1024, 'x');
    for (int i = 0; i < result.size(); ++i)
        result[i] = char(i * 13);
    SlowPupil pupil1(Pc1.address, port(PortOffset::ClientCommand), result, 8, 200);
    RawClient& pc1 = signIn(Pc1);
    QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
    pc1.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));

    // While it arrives, its bytes lie in the part folder; the results folder, which the view lists
    // and exports, holds nothing of it.
    const QString parts = LessonResultsFolder::partFolder(fixture->main.DataDir);
    auto partSize = [&] {
        const QFileInfoList files = QDir(parts).entryInfoList(QDir::Files | QDir::Hidden);
        return files.size() == 1 ? files.front().size() : qint64(-1);
    };
    QTRY_VERIFY(partSize() > 0);
    QVERIFY(partSize() < result.size());
    QCOMPARE(QDir(resultsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(stored.size(), 0);

    QVERIFY(stored.wait(10000));
    QCOMPARE(readFile(resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen.doc")), result);
    QCOMPARE(QDir(parts).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void LessonViewTest::whatACrashLeftOfAResultIsClearedAtTheNextStart()
{
    const QString parts = LessonResultsFolder::partFolder(fixture->main.DataDir);
    const QString resultFile = resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen.doc");
    QVERIFY(QDir().mkpath(resultsFolder()));
    QFile older(resultFile);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("das fertige Ergebnis");
    older.close();

    // A master killed (SIGKILL) while 2 MiB of the pupil's new result are written.
    const pid_t master = ::fork();
    if (master == 0) {
        net::ReplyFile arriving(resultFile, parts);
        arriving.begin();
        arriving.write(std::string(2 * 1024 * 1024, 'h'));
        ::raise(SIGKILL);
        ::_exit(1);
    }
    QVERIFY(master > 0);
    int status = 0;
    QCOMPARE(::waitpid(master, &status, 0), master);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Its part lies only in the part folder; the results folder holds the older result, whole.
    QCOMPARE(QDir(parts).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QCOMPARE(QDir(resultsFolder()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("Anna_Berg_Bruchrechnen.doc")});
    QCOMPARE(readFile(resultFile), QByteArray("das fertige Ergebnis"));

    // The next start clears it.
    seedPupil(Pc1);
    logic = std::make_unique<TLessonProvideLogic>(fixture->main);
    logic->Start();
    QCOMPARE(QDir(parts).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(readFile(resultFile), QByteArray("das fertige Ergebnis"));
    QCOMPARE(rowOf(Pc1).sign, Pc1.sign); // and the view is loaded
}

void LessonViewTest::aPcSigningInUnderAnotherPcsNameTakesOverNothing()
{
    seedPupil(Pc1);
    seedPupil(Pc2);
    startMaster();
    FakePupil pupil1(Pc1.address, port(PortOffset::ClientCommand));
    pupil1.answerWith(QByteArray::fromStdString(encodeBlock("echt")));
    FakePupil impostorPort(Pc2.address, port(PortOffset::ClientCommand));
    impostorPort.answerWith(QByteArray::fromStdString(encodeBlock("untergeschoben")));
    signIn(Pc1);
    RawClient& impostor = signIn(Pc2);
    QTRY_COMPARE(rowOf(Pc2).connectIp, Pc2.address);

    // PC02 signs in again under PC01's name with its own ident, as often as it likes: each time
    // refused as an unknown PC would be, and logged once.
    const QRegularExpression refusal(QStringLiteral("^LOGIN from 127\\.0\\.7\\.2 refused"));
    QTest::ignoreMessage(QtWarningMsg, refusal);
    QTest::failOnWarning(refusal);
    auto impersonate = [&] {
        impostor.sendLine(QStringLiteral("LOGIN,\"%1\",%2,\"Raum 1\",\"mallory\"").arg(Pc1.sign, Pc2.client).toStdString());
        const TreeList reply = impostor.readReply();
        QCOMPARE(reply.text(0), std::string("NO PROFILE"));
    };
    for (int i = 0; i < 3; ++i)
        impersonate();
    send(impostor, pupilLine("LESSON", QStringLiteral("Eve"), QStringLiteral("Mallory"), Pc1.sign));
    send(impostor, pupilLine("WORKRESULT", QStringLiteral("Eve"), QStringLiteral("Mallory"), Pc1.sign));

    // PC01's row keeps its own address and state; nothing was fetched from the impostor, and the
    // console's other views (thumbnails, seat plan) find PC01 only where PC01 signed in.
    QCOMPARE(rowOf(Pc1).connectIp, Pc1.address);
    QCOMPARE(rowOf(Pc1).work, WorkState::Untouched);
    QCOMPARE(rowOf(Pc1).student, QString()); // no names yet, and no stray ","
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLORCLIENT WHERE LEC_STATUS <> 0")), 0);
    QCOMPARE(impostorPort.connections().size(), std::size_t(0));
    QCOMPARE(db::Connected(fixture->db()).addressesOf(Pc1.client), QStringList{Pc1.address});
    QCOMPARE(db::Connected(fixture->db()).clientWithSign(QStringLiteral("Raum 1"), Pc1.sign), Pc1.client);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERSIGN = 'PC01'")), 1);

    // Collecting from PC01 reaches PC01.
    logic->CollectResults(position(Pc1.row));
    QTRY_COMPARE(pupil1.connections().size(), std::size_t(1));
    QTRY_COMPARE(pupil1.connections().front()->received, QByteArray("SET_WORKREADY\r\n"));
    QCOMPARE(impostorPort.connections().size(), std::size_t(0));

    // With PC01 switched off, its row stays offline whatever PC02 says, also after a reload.
    clients.front()->sendLine("LOGOUT");
    QTRY_VERIFY(rowOf(Pc1).connectIp.isEmpty());
    impersonate();
    send(impostor, pupilLine("WORKRESULT", QStringLiteral("Eve"), QStringLiteral("Mallory"), Pc1.sign));
    QVERIFY(rowOf(Pc1).connectIp.isEmpty());
    QCOMPARE(rowOf(Pc1).work, WorkState::Untouched);
    logic->ReloadLessonView();
    QVERIFY(rowOf(Pc1).connectIp.isEmpty());
    QCOMPARE(rowOf(Pc2).connectIp, Pc2.address);
    QCOMPARE(impostorPort.connections().size(), std::size_t(0));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERSIGN = 'PC01'")), 0);
}

void LessonViewTest::aFailedFetchShowsNoResultAndCollectingFetchesAgain()
{
    seedPupil(Pc1);
    startMaster();
    logic->setResultMinimumRate({std::chrono::milliseconds(300), 16 * 1024});
    auto silent = std::make_unique<FakePupil>(Pc1.address, port(PortOffset::ClientCommand));
    RawClient& pc1 = signIn(Pc1);
    QSignalSpy missed(logic.get(), &TLessonProvideLogic::resultNotStored);
    pc1.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));
    QVERIFY(missed.wait(5000));
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), TLessonProvideLogic::NoResultText);
    logic->ReloadLessonView();
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), TLessonProvideLogic::NoResultText);

    // "Aufgabe einsammeln" asks the PC for the result itself, and stores it this time.
    silent.reset();
    FakePupil answering(Pc1.address, port(PortOffset::ClientCommand));
    answering.answerWith(QByteArray::fromStdString(encodeBlock("spaet")));
    QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
    logic->CollectResults(position(Pc1.row));
    QVERIFY(stored.wait(5000));
    QCOMPARE(fixture->prompt.questions.last(), TLessonProvideLogic::CollectOneQuestion);
    QCOMPARE(answering.connections().front()->received, QByteArray("GET_WORKRESULT\r\n"));
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("fertig"));
    QCOMPARE(readFile(stored.first().at(1).toString()), QByteArray("spaet"));
}

void LessonViewTest::sendingReachesTheOnlinePcsAndAReloadShowsTheStoredState()
{
    seedPupil(Pc1);
    seedPupil(Pc2);
    seedPupil(Pc3);
    QDir().mkpath(fixture->main.DataDir + QStringLiteral("Lessons/MEIER/") + Lesson);
    QFile worksheet(fixture->main.DataDir + QStringLiteral("Lessons/MEIER/") + Lesson + QStringLiteral("/Template_blatt.doc"));
    QVERIFY(worksheet.open(QIODevice::WriteOnly));
    worksheet.write("Arbeitsblatt");
    worksheet.close();
    startMaster();
    FakePupil lesson1(Pc1.address, port(PortOffset::Lesson));
    FakePupil lesson3(Pc3.address, port(PortOffset::Lesson));
    FakePupil lesson2(Pc2.address, port(PortOffset::Lesson)); // listening, but PC02 is offline
    signIn(Pc1);
    signIn(Pc3);
    QTRY_VERIFY(rowOf(Pc3).isOnline());

    QSignalSpy sent(logic.get(), &TLessonProvideLogic::packageSent);
    logic->SendLesson(position(Distribution));
    QVERIFY(sent.wait(5000));
    QCOMPARE(sent.first().at(0).toInt(), 2);
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("gesendet"));
    QCOMPARE(logic->workTextOf(rowOf(Pc2)), QStringLiteral("unbearbeitet"));
    QCOMPARE(logic->workTextOf(rowOf(Pc3)), QStringLiteral("gesendet"));
    QCOMPARE(lesson2.connections().size(), std::size_t(0));

    // Each online PC got the package of "send.txt" as one block.
    const QByteArray package = readFile(fixture->main.DataDir + QStringLiteral("Lessons/MEIER/") + Lesson + QStringLiteral("/send.txt"));
    QTRY_VERIFY(!lesson3.connections().empty() && lesson3.connections().front()->closedByMaster);
    for (FakePupil* pc : {&lesson1, &lesson3}) {
        QCOMPARE(pc->connections().size(), std::size_t(1));
        QCOMPARE(pc->connections().front()->received, QByteArray::fromStdString(encodeBlock(package.toStdString())));
    }
    const LessonPackage received = LessonPackage::load(package.toStdString());
    QCOMPARE(received.worksheet.value_or(""), std::string("Arbeitsblatt"));

    logic->ReloadLessonView();
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("unbearbeitet"));
    QCOMPARE(logic->workTextOf(rowOf(Pc3)), QStringLiteral("unbearbeitet"));
}

void LessonViewTest::collectingAndReleasingAskFirstAndTellUnreachablePcs()
{
    seedPupil(Pc1);
    seedPupil(Pc2);
    seedPupil(Pc3);
    startMaster();
    FakePupil command1(Pc1.address, port(PortOffset::ClientCommand));
    FakePupil command2(Pc2.address, port(PortOffset::ClientCommand));
    signIn(Pc1);
    signIn(Pc3); // signed in, but nothing listens on its command port
    QTRY_VERIFY(rowOf(Pc3).isOnline());
    QSignalSpy done(logic.get(), &TLessonProvideLogic::transfersDone);

    fixture->prompt.answer = false;
    logic->CollectResults(position(Distribution));
    QCOMPARE(fixture->prompt.questions, QStringList{TLessonProvideLogic::CollectAllQuestion});
    QCOMPARE(logic->pendingTransfers(), 0);

    fixture->prompt.answer = true;
    logic->CollectResults(position(Distribution));
    QVERIFY(done.wait(5000));
    QCOMPARE(command1.connections().size(), std::size_t(1));
    QTRY_COMPARE(command1.connections().front()->received, QByteArray("SET_WORKREADY\r\n"));
    QCOMPARE(command2.connections().size(), std::size_t(0)); // offline: skipped
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("unbearbeitet")); // the PC's answer decides

    logic->ReleaseAgain(position(Pc1.row));
    QVERIFY(done.wait(5000));
    QCOMPARE(fixture->prompt.questions.last(), TLessonProvideLogic::ReleaseQuestion);
    QTRY_COMPARE(command1.connections().back()->received, QByteArray("Set_LESSON_FREE\r\n"));
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("arbeitet"));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLORCLIENT WHERE LEC_STATUS <> 0")), 0);
    QVERIFY(fixture->prompt.errors.isEmpty());

    logic->ReleaseAgain(position(Pc3.row));
    QVERIFY(done.wait(5000));
    QCOMPARE(fixture->prompt.errors, QStringList{TLessonProvideLogic::UnreachableMessage});
    QCOMPARE(logic->workTextOf(rowOf(Pc3)), QStringLiteral("unbearbeitet"));
}

void LessonViewTest::aRestartBetweenSendingAndHandingInLosesNothing()
{
    seedPupil(Pc1);
    startMaster();
    FakePupil lesson1(Pc1.address, port(PortOffset::Lesson));
    signIn(Pc1);
    QTRY_VERIFY(rowOf(Pc1).isOnline());
    QSignalSpy sent(logic.get(), &TLessonProvideLogic::packageSent);
    logic->SendLesson(position(Pc1.row));
    QVERIFY(sent.wait(5000));
    RawClient& before = *clients.front();
    send(before, pupilLine("LESSON", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));

    // The master stops and starts again: its view is loaded at the start, before any window opens.
    clients.clear();
    server.reset();
    logic.reset();
    startMaster();
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("arbeitet"));
    FakePupil command1(Pc1.address, port(PortOffset::ClientCommand));
    command1.answerWith(QByteArray::fromStdString(encodeBlock("nach dem Neustart")));
    RawClient& after = signIn(Pc1);
    QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
    after.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));
    QVERIFY(stored.wait(5000));
    QCOMPARE(readFile(resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen.doc")), QByteArray("nach dem Neustart"));
}

// Handed in, the console restarted, the finished distribution sent again (the teacher is told
// what becomes of the result), handed in again at once: both results are kept, and collecting
// never asks a PC whose result is stored.
void LessonViewTest::aSecondHandInAfterSendingAgainKeepsBothResults()
{
    seedPupil(Pc1);
    startMaster();
    FakePupil lesson1(Pc1.address, port(PortOffset::Lesson));
    FakePupil command1(Pc1.address, port(PortOffset::ClientCommand));
    command1.answerWith(QByteArray::fromStdString(encodeBlock("erste Arbeit")));
    RawClient& first = signIn(Pc1);
    QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
    first.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));
    QVERIFY(stored.wait(5000));
    const QString firstFile = resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen.doc");
    QCOMPARE(stored.last().at(1).toString(), firstFile);

    clients.clear();
    server.reset();
    logic.reset();
    startMaster();
    RawClient& again = signIn(Pc1);
    QTRY_VERIFY(rowOf(Pc1).isOnline());
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("fertig"));

    // Collecting leaves a PC alone whose result is stored: nothing could come but a copy over it.
    const std::size_t asked = command1.connections().size();
    logic->CollectResults(position(Distribution));
    QCOMPARE(logic->pendingTransfers(), 0);
    QCOMPARE(command1.connections().size(), asked);

    // Sending again asks first, saying what becomes of the stored result; No sends nothing.
    fixture->prompt.questions.clear();
    fixture->prompt.answer = false;
    logic->SendLesson(position(Distribution));
    QCOMPARE(fixture->prompt.questions, QStringList{TLessonProvideLogic::ResendQuestion.arg(1)});
    QCOMPARE(logic->pendingTransfers(), 0);
    fixture->prompt.answer = true;
    QSignalSpy sent(logic.get(), &TLessonProvideLogic::packageSent);
    logic->SendLesson(position(Distribution));
    QVERIFY(sent.wait(5000));
    QCOMPARE(sent.first().at(0).toInt(), 1);

    // The pupil confirms and hands in at once: the new result comes beside the first.
    command1.answerWith(QByteArray::fromStdString(encodeBlock("")));
    send(again, pupilLine("LESSON", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));
    QSignalSpy storedAgain(logic.get(), &TLessonProvideLogic::resultStored);
    again.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));
    QVERIFY(storedAgain.wait(5000));
    const QString secondFile = resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen (2).doc");
    QCOMPARE(storedAgain.first().at(1).toString(), secondFile);
    QCOMPARE(readFile(firstFile), QByteArray("erste Arbeit"));
    QVERIFY(QFileInfo::exists(secondFile));
    QCOMPARE(readFile(secondFile), QByteArray());

    // "Dokument öffnen" finds the latest; the row shows it stored after a reload too.
    logic->ReloadLessonView();
    QCOMPARE(logic->workTextOf(rowOf(Pc1)), QStringLiteral("fertig"));
    QCOMPARE(fixture->db().scalar(QStringLiteral("SELECT LEC_RESULTFILE FROM LESSONEXPLORCLIENT WHERE LEC_IDENT = ?"),
                 {Pc1.row}).toString().trimmed(),
        QStringLiteral("Anna_Berg_Bruchrechnen (2).doc"));
}

// A received result is the teacher's alone from its first byte (0600); in the teachers' shared
// store (a set-group-id folder of the group) the group's too (0660), and never anybody else's.
void LessonViewTest::aResultIsTheTeachersAloneOrTheGroupsInASharedHome()
{
    for (const bool shared : {false, true}) {
        cleanup();
        init();
        if (shared)
            QVERIFY(::chmod(QFile::encodeName(fixture->main.DataDir).constData(), 02770) == 0);
        seedPupil(Pc1);
        startMaster();
        FakePupil command1(Pc1.address, port(PortOffset::ClientCommand));
        command1.answerWith(QByteArray::fromStdString(encodeBlock("Ergebnis")));
        RawClient& pc1 = signIn(Pc1);
        QSignalSpy stored(logic.get(), &TLessonProvideLogic::resultStored);
        pc1.sendLine(pupilLine("WORKRESULT", QStringLiteral("Anna"), QStringLiteral("Berg"), Pc1.sign));
        QVERIFY(stored.wait(5000));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(stored.first().at(1).toString()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), shared ? 0660 : 0600);
        QCOMPARE(::stat(QFile::encodeName(resultsFolder()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), shared ? 02770 : 0700);
    }
}

void LessonViewTest::aPcWhoseSynsAreDroppedHoldsUpNoOther()
{
    // lesson-view-dropped-syn.sh runs this in a network namespace whose packet filter drops the
    // SYNs to VARNEL_TEST_DROPPED_PC; run alone, a listener with a full queue drops them.
    const QString dropped = qEnvironmentVariable("VARNEL_TEST_DROPPED_PC", QStringLiteral("127.0.7.123"));
    std::optional<test::BlackHole> hole;
    if (!droppedSynRun()) {
        hole.emplace(dropped.toStdString(), port(PortOffset::Lesson));
        QVERIFY(hole->isReady());
    }
    const Pc silent{QStringLiteral("PC00"), dropped, QStringLiteral("{50000000-0000-0000-0000-000000000000}"),
        QStringLiteral("{60000000-0000-0000-0000-000000000000}")};
    seed::client(fixture->db(), silent.client, silent.sign);
    startMaster();
    for (const Pc& pc : {silent, Pc2, Pc3}) {
        seedPupil(pc);
        seed::signedIn(fixture->db(), {pc.client, db::currentStamp(), QStringLiteral("Raum 1"), pc.sign, pc.address, {}});
    }
    logic->ReloadLessonView();
    FakePupil lesson2(Pc2.address, port(PortOffset::Lesson)), lesson3(Pc3.address, port(PortOffset::Lesson));
    QCOMPARE(logic->rows()[3].sign, silent.sign); // PC00 comes first

    QSignalSpy sent(logic.get(), &TLessonProvideLogic::packageSent);
    QElapsedTimer clock;
    clock.start();
    logic->SendLesson(position(Distribution));
    // PC02 and PC03 have their packages while the send, held by PC00's connect time-out, is not
    // over; that time-out then ends it.
    QTRY_VERIFY_WITH_TIMEOUT(lesson2.closedConnections() == 1 && lesson3.closedConnections() == 1, 30000);
    QCOMPARE(sent.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 30000);
    const qint64 total = clock.elapsed();
    QVERIFY2(total >= 900, qPrintable(QStringLiteral("the send took %1 ms").arg(total)));
    QCOMPARE(sent.first().at(0).toInt(), 2);
    QCOMPARE(logic->workTextOf(logic->rows()[3]), QStringLiteral("unbearbeitet"));
}

QTEST_GUILESS_MAIN(LessonViewTest)
#include "LessonViewTest.moc"
