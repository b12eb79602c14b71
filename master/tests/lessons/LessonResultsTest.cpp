// The lesson view's results tools on SQLite and PostgreSQL: opening a result by the worksheet's
// extension, exporting into a chosen folder, deleting a distribution with its results (and
// nothing outside its folder), and the tools for one pupil PC, with a snapshot answered by a fake
// pupil PC through the real stream intake.
#include "master/core/db/Distributions.h"
#include "master/core/lessons/LessonResultsFolder.h"
#include "master/core/lessons/LessonResultsTools.h"
#include "master/core/rooms/TActiveSittingsLogic.h"
#include "master/core/server/ImageIntake.h"
#include "master/tests/FakePupilPc.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"
#include "platform/testing/ReadFile.h"
#include "platform/testing/RecordingDocumentOpener.h"

#include "common/BlockParser.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::lessons;
using varnel::master::test::MasterFixture;
namespace seed = varnel::master::test::seed;

namespace {

const QString Teacher = QStringLiteral("{00000000-0000-0000-0000-0000000028AA}");
const QString Area = QStringLiteral("{10000000-0000-0000-0000-000000000028}");
const QString Lesson = QStringLiteral("{20000000-0000-0000-0000-000000000028}");
const QString Distribution = QStringLiteral("{30000000-0000-0000-0000-000000000028}");
const QString OtherDistribution = QStringLiteral("{30000000-0000-0000-0000-000000000029}");
const QString Anna = QStringLiteral("{50000000-0000-0000-0000-000000000028}");
const QString Ben = QStringLiteral("{50000000-0000-0000-0000-000000000029}");
const QString PcA = QStringLiteral("{60000000-0000-0000-0000-000000000028}");
const QString PcB = QStringLiteral("{60000000-0000-0000-0000-000000000029}");
const QString AddressA = QStringLiteral("127.0.0.211");
const QString AddressB = QStringLiteral("127.0.0.212");
const QDate Day(2026, 12, 10);
const int BasePort = 38000 + int(test::portOfThisProcess(0) % 50) * 10;

// Writes `bytes` as the file `path`, with the folders it needs.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}

LessonTreeRow pupilRow(const QString& ident, const QString& sign, const QString& address,
    const QString& distribution = Distribution)
{
    LessonTreeRow row;
    row.level = LessonRowLevel::PupilPc;
    row.ident = ident;
    row.parentIdent = distribution;
    row.sign = sign;
    row.connectIp = address;
    row.connection = address.isEmpty() ? ConnectState::Offline : ConnectState::Connected;
    row.roomSign = QStringLiteral("Raum 1");
    row.classSign = QStringLiteral("7a");
    return row;
}

LessonTreeRow distributionRow(const QString& ident = Distribution)
{
    LessonTreeRow row;
    row.level = LessonRowLevel::Distribution;
    row.ident = ident;
    row.parentIdent = Lesson;
    return row;
}

// Sends one picture block from `from` to the intake, as a pupil PC answers `GiveScreen`.
void sendPicture(const QString& from, quint16 imagePort, const QByteArray& jpeg)
{
    QTcpSocket socket;
    QVERIFY(socket.bind(QHostAddress(from)));
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), imagePort);
    QVERIFY(socket.waitForConnected(2000));
    const std::string block = encodeBlock(std::string_view(jpeg.constData(), std::size_t(jpeg.size())));
    socket.write(block.data(), qint64(block.size()));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
}

} // namespace

class LessonResultsTest : public test::BothEnginesTest {
    Q_OBJECT

    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<varnel::testing::RecordingDocumentOpener> opener;
    std::unique_ptr<LessonResultsTools> tools;

    // A distribution of the lesson "Bruchrechnen" to class `className` on `Day`, with Anna Berg
    // at PC "R1" and Ben Kurz at PC "R2".
    void seedDistribution(const QString& ident, const QString& lessonName, const QString& className,
        const QString& worksheet, const QString& annaIdent = Anna, const QString& benIdent = Ben,
        const QString& annasResultFile = {})
    {
        db::Database& db = fixture->db();
        seed::distribution(db,
            {ident, Teacher, QStringLiteral("2026-12-10 08:00:00"), lessonName, 45, false, false, !worksheet.isEmpty(),
                false, false, false, QString(), worksheet, QString(), QString(), QStringLiteral("0000000000000000000000"),
                QStringLiteral("0000000000"), Area, QString(), false, QString(), false, QStringLiteral("Raum 1"),
                QStringLiteral("{R}"), className, QStringLiteral("{K}"), Day, 0, Lesson});
        seed::distributionPupil(db, {.ident = annaIdent, .distributionIdent = ident, .clientIdent = PcA,
                                        .lessonName = lessonName, .firstName = QStringLiteral("Anna"),
                                        .lastName = QStringLiteral("Berg"), .resultFile = annasResultFile});
        seed::distributionPupil(db, {.ident = benIdent, .distributionIdent = ident, .clientIdent = PcB,
                                        .lessonName = lessonName, .firstName = QStringLiteral("Ben"),
                                        .lastName = QStringLiteral("Kurz")});
    }
    QString resultsFolder(const QString& lessonName = QStringLiteral("Bruchrechnen"),
        const QString& className = QStringLiteral("7a")) const
    {
        return LessonResultsFolder::path(fixture->main.DataDir, QStringLiteral("CHEF"), lessonName, className, Day);
    }
    int rowsOf(const QString& distribution)
    {
        return fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLORCLIENT WHERE LEC_INDEX_EXPLOR = ?"),
                   {distribution})
            + fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLOR WHERE LES_IDENT = ?"), {distribution});
    }

private slots:
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
        fixture->useDataFolder(QStringLiteral("CHEF"));
        fixture->main.BasePort = BasePort;
        opener = std::make_unique<varnel::testing::RecordingDocumentOpener>();
        tools = std::make_unique<LessonResultsTools>(fixture->main, *opener);
    }
    void cleanup()
    {
        tools.reset();
        fixture.reset();
    }

    void openingFollowsTheWorksheetsExtension_data();
    void openingFollowsTheWorksheetsExtension();
    void exportCopiesReplacesAndNamesWhatItCouldNotCopy();
    void deletingRemovesRowsFilesAndEmptyFoldersOnly();
    void deletingNamesThatClimbTouchesNothingOutside();
    void deletingWithoutResultsFolderSaysNothing();
    void toolsReachTheirWindowsOnlyForConnectedPcs();
    void snapshotTakesOnePictureFromTheAskedPcOnly();
};

void LessonResultsTest::openingFollowsTheWorksheetsExtension_data()
{
    QTest::addColumn<QString>("worksheet");
    QTest::addColumn<bool>("stored");        // the result lies in the results folder
    QTest::addColumn<QString>("unhandled");  // an ending the desktop has no application for
    QTest::addColumn<QString>("message");    // empty: opened
    QTest::addColumn<QString>("recorded");   // the name the result was stored under, when recorded
    const QString none = LessonResultsTools::NoApplicationMessage;
    const QString missing = LessonResultsTools::NoDocumentMessage;
    QTest::newRow("Word in capitals") << "Template_blatt.DOC" << true << "" << "" << "";
    QTest::newRow("picture") << "Template_bild.png" << true << "" << "" << "";
    QTest::newRow("OpenDocument text") << "Template_text.odt" << true << "" << "" << "";
    QTest::newRow("plain text") << "Template_notiz.txt" << true << "" << "" << "";
    QTest::newRow("no extension") << "Template_blatt" << true << "" << none << "";
    QTest::newRow("not in the table") << "Template_skript.sh" << true << "" << none << "";
    QTest::newRow("no application on this desktop") << "Template_text.odt" << true << ".odt" << none << "";
    QTest::newRow("no worksheet") << "" << false << "" << missing << "";
    QTest::newRow("recorded name") << "Template_blatt.doc" << true << "" << "" << "Anna_Berg_Bruchrechnen_R1.doc";
    QTest::newRow("nothing handed in") << "Template_blatt.doc" << false << "" << missing << "";
}

void LessonResultsTest::openingFollowsTheWorksheetsExtension()
{
    QFETCH(QString, worksheet);
    QFETCH(bool, stored);
    QFETCH(QString, unhandled);
    QFETCH(QString, message);
    QFETCH(QString, recorded);
    seedDistribution(Distribution, QStringLiteral("Bruchrechnen"), QStringLiteral("7a"), worksheet, Anna, Ben, recorded);
    const QString result = resultsFolder()
        + (recorded.isEmpty() ? LessonResultsFolder::resultName(QStringLiteral("Anna"), QStringLiteral("Berg"),
                                    QStringLiteral("Bruchrechnen"), worksheet, QStringLiteral("R1"))
                              : recorded);
    if (stored)
        QVERIFY(writeFile(result, "Ergebnis"));
    if (!unhandled.isEmpty())
        opener->unhandled.insert(unhandled.toStdString());

    tools->run(LessonTool::OpenDocument, pupilRow(Anna, QStringLiteral("R1"), {}));

    if (message.isEmpty()) {
        QCOMPARE(opener->opened, std::vector<std::string>{QFile::encodeName(result).toStdString()});
        QVERIFY(fixture->prompt.informations.isEmpty());
        // The application fails to start after the hand-over: the teacher is told, with the reason.
        opener->failLate = true;
        tools->run(LessonTool::OpenDocument, pupilRow(Anna, QStringLiteral("R1"), {}));
        QTRY_COMPARE(fixture->prompt.informations.size(), 1);
        QVERIFY(fixture->prompt.informations[0].startsWith(LessonResultsTools::NoApplicationMessage + QStringLiteral("\r\r")));
        QVERIFY(fixture->prompt.informations[0].contains(QStringLiteral("did not start")));
    } else {
        QVERIFY(opener->opened.empty());
        QCOMPARE(fixture->prompt.informations, QStringList{message});
    }
}

void LessonResultsTest::exportCopiesReplacesAndNamesWhatItCouldNotCopy()
{
    seedDistribution(Distribution, QStringLiteral("Bruchrechnen"), QStringLiteral("7a"), QStringLiteral("Template_b.doc"));
    QVERIFY(writeFile(resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen.doc"), "Anna 1"));
    QVERIFY(writeFile(resultsFolder() + QStringLiteral("Ben_Kurz_Bruchrechnen.doc"), "Ben 1"));
    QVERIFY(QDir().mkpath(resultsFolder() + QStringLiteral("Unterordner")));
    // A result an older version left readable by everyone: its copy is the teacher's alone.
    QVERIFY(QFile::setPermissions(resultsFolder() + QStringLiteral("Ben_Kurz_Bruchrechnen.doc"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QTemporaryDir chosen;
    QSignalSpy asked(tools.get(), &LessonResultsTools::exportFolderRequested);

    tools->run(LessonTool::ExportResults, pupilRow(Anna, QStringLiteral("R1"), {})); // stands for its distribution
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].at(0).toString(), Distribution);
    const QString target = chosen.path() + QStringLiteral("/LessonResults/CHEF/Bruchrechnen/7a/2026-12-10/");
    tools->ExportTo(Distribution, chosen.path());
    QCOMPARE(fixture->prompt.informations, QStringList{LessonResultsTools::ExportDoneMessage(target)});
    QCOMPARE(varnel::testing::readFileOrNothing(target + QStringLiteral("Anna_Berg_Bruchrechnen.doc")), QByteArray("Anna 1"));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("Unterordner")));
    for (const QString& name : {QStringLiteral("Anna_Berg_Bruchrechnen.doc"), QStringLiteral("Ben_Kurz_Bruchrechnen.doc")})
        QCOMPARE(QFileInfo(target + name).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);

    // A second export replaces the copies of the first.
    QVERIFY(writeFile(resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen.doc"), "Anna 2"));
    tools->ExportTo(Distribution, chosen.path());
    QCOMPARE(varnel::testing::readFileOrNothing(target + QStringLiteral("Anna_Berg_Bruchrechnen.doc")), QByteArray("Anna 2"));
    QCOMPARE(varnel::testing::readFileOrNothing(target + QStringLiteral("Ben_Kurz_Bruchrechnen.doc")), QByteArray("Ben 1"));
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 2); // no partial copies left

    // A folder in the way of one copy: that file is named, the others are copied.
    QTemporaryDir other;
    const QString otherTarget = other.path() + QStringLiteral("/LessonResults/CHEF/Bruchrechnen/7a/2026-12-10/");
    QVERIFY(QDir().mkpath(otherTarget + QStringLiteral("Anna_Berg_Bruchrechnen.doc")));
    fixture->prompt.informations.clear();
    tools->ExportTo(Distribution, other.path());
    QVERIFY(fixture->prompt.informations.isEmpty());
    QCOMPARE(fixture->prompt.errors,
        QStringList{LessonResultsTools::ExportFailedMessage(otherTarget, {QStringLiteral("Anna_Berg_Bruchrechnen.doc")})});
    QCOMPARE(varnel::testing::readFileOrNothing(otherTarget + QStringLiteral("Ben_Kurz_Bruchrechnen.doc")), QByteArray("Ben 1"));
}

void LessonResultsTest::deletingRemovesRowsFilesAndEmptyFoldersOnly()
{
    seedDistribution(Distribution, QStringLiteral("Bruchrechnen"), QStringLiteral("7a"), QStringLiteral("Template_b.doc"));
    seedDistribution(OtherDistribution, QStringLiteral("Bruchrechnen"), QStringLiteral("7b"),
        QStringLiteral("Template_b.doc"), QStringLiteral("{51000000-0000-0000-0000-000000000028}"),
        QStringLiteral("{51000000-0000-0000-0000-000000000029}"));
    QVERIFY(writeFile(resultsFolder() + QStringLiteral("Anna_Berg_Bruchrechnen.doc"), "Anna"));
    QVERIFY(writeFile(resultsFolder(QStringLiteral("Bruchrechnen"), QStringLiteral("7b")) + QStringLiteral("x.doc"), "7b"));
    QSignalSpy reload(tools.get(), &LessonResultsTools::lessonViewChanged);

    fixture->prompt.answer = false;
    tools->run(LessonTool::DeleteDistribution, distributionRow());
    QCOMPARE(fixture->prompt.questions, QStringList{LessonResultsTools::DeleteQuestion});
    QCOMPARE(rowsOf(Distribution), 3);
    QCOMPARE(reload.size(), 0);

    fixture->prompt.answer = true;
    tools->run(LessonTool::DeleteDistribution, pupilRow(Anna, QStringLiteral("R1"), {})); // stands for its distribution
    QCOMPARE(rowsOf(Distribution), 0);
    QCOMPARE(rowsOf(OtherDistribution), 3);
    QCOMPARE(reload.size(), 1);
    QVERIFY(fixture->prompt.informations.isEmpty() && fixture->prompt.errors.isEmpty());
    const QString lessonFolder = fixture->main.DataDir + QStringLiteral("LessonResults/CHEF/Bruchrechnen/");
    QVERIFY(!QFileInfo::exists(lessonFolder + QStringLiteral("7a")));
    QVERIFY(QFileInfo::exists(lessonFolder + QStringLiteral("7b/2026-12-10/x.doc"))); // another class's folder stays

    // A file the results tools did not put there keeps its folder; what is empty above it goes.
    tools->run(LessonTool::DeleteDistribution, distributionRow(OtherDistribution));
    QVERIFY(!QFileInfo::exists(lessonFolder));
    QVERIFY(QFileInfo::exists(fixture->main.DataDir + QStringLiteral("LessonResults/CHEF")));
}

void LessonResultsTest::deletingNamesThatClimbTouchesNothingOutside()
{
    seedDistribution(Distribution, QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("Template_b.doc"));
    const QString root = fixture->main.DataDir + QStringLiteral("LessonResults/");
    const QStringList outside{root + QStringLiteral("CHEF/x/2026-12-10/fremd.doc"), root + QStringLiteral("fremd.doc"),
        root + QStringLiteral("CHEF/fremd.doc"), fixture->main.DataDir + QStringLiteral("x/2026-12-10/fremd.doc")};
    for (const QString& file : outside)
        QVERIFY(writeFile(file, "fremd"));
    const QString own = resultsFolder(QStringLiteral(".."), QStringLiteral("../x"));
    QVERIFY(own.startsWith(root + QStringLiteral("CHEF/_/")));
    QVERIFY(writeFile(own + QStringLiteral("Anna_Berg_...doc"), "Anna"));

    tools->run(LessonTool::DeleteDistribution, distributionRow());
    QCOMPARE(rowsOf(Distribution), 0);
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("CHEF/_")));
    for (const QString& file : outside)
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
}

void LessonResultsTest::deletingWithoutResultsFolderSaysNothing()
{
    seedDistribution(Distribution, QStringLiteral("Bruchrechnen"), QStringLiteral("7a"), QString());
    QSignalSpy reload(tools.get(), &LessonResultsTools::lessonViewChanged);
    tools->run(LessonTool::DeleteDistribution, distributionRow());
    QCOMPARE(rowsOf(Distribution), 0);
    QCOMPARE(reload.size(), 1);
    QVERIFY(fixture->prompt.informations.isEmpty() && fixture->prompt.errors.isEmpty());
}

void LessonResultsTest::toolsReachTheirWindowsOnlyForConnectedPcs()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != QLatin1String("sqlite"))
        QSKIP("no database work; run once");
    TMainObject& main = fixture->main;
    const LessonTreeRow online = pupilRow(Anna, QStringLiteral("R1"), AddressA);
    const LessonTreeRow offline = pupilRow(Ben, QStringLiteral("R2"), {});
    const LessonTool windows[] = {LessonTool::Snapshot, LessonTool::RemoteControl, LessonTool::Message,
        LessonTool::SeatPlan, LessonTool::RunningApps};
    for (LessonTool tool : windows) // no window has registered yet
        QVERIFY(!tools->isAvailable(tool, online));

    QSignalSpy snapshot(&main, &TMainObject::snapshotSourceRequested);
    QSignalSpy vnc(&main, &TMainObject::vncWindowRequested);
    QSignalSpy message(&main, &TMainObject::clientMessageRequested);
    QSignalSpy plan(&main, &TMainObject::seatPlanRequested);
    QSignalSpy apps(&main, &TMainObject::runningAppsRequested);
    for (LessonTool tool : windows) {
        QVERIFY(tools->isAvailable(tool, online));
        QVERIFY(!tools->isAvailable(tool, offline));
        QVERIFY(!tools->isAvailable(tool, distributionRow()));
        tools->run(tool, offline);
    }
    QCOMPARE(snapshot.size() + vnc.size() + message.size() + plan.size() + apps.size(), 0);
    QCOMPARE(main.IPClient.pending(), 0);
    QVERIFY(!main.SittingPlanIntake);

    seed::signedIn(fixture->db(), {PcA, {}, QStringLiteral("Raum 1"), QStringLiteral("R1"), AddressA, {}});
    for (LessonTool tool : windows)
        tools->run(tool, online);
    QCOMPARE(vnc.size(), 1);
    QCOMPARE(vnc[0], (QList<QVariant>{AddressA, QStringLiteral("R1"), QStringLiteral("Raum 1")}));
    QCOMPARE(message.size(), 1);
    QCOMPARE(message[0], (QList<QVariant>{PcA, QStringLiteral("Raum 1 / R1")}));
    QCOMPARE(plan.size(), 1);
    QCOMPARE(plan[0].at(0).toString(), QStringLiteral("R1"));
    QCOMPARE(apps.size(), 1);
    QCOMPARE(apps[0], (QList<QVariant>{AddressA, QStringLiteral("Raum 1"), QStringLiteral("R1")}));
    QCOMPARE(snapshot.size(), 1);
    QVERIFY(main.SittingPlanIntake);
}

void LessonResultsTest::snapshotTakesOnePictureFromTheAskedPcOnly()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != QLatin1String("sqlite"))
        QSKIP("no database work beyond the other cases; run once");
    TMainObject& main = fixture->main;
    main.Compress = 35;
    main.ScreenshotIntake = true; // the thumbnail grid is showing
    seed::signedIn(fixture->db(), {PcA, {}, QStringLiteral("Raum 1"), QStringLiteral("R1"), AddressA, {}});
    seed::signedIn(fixture->db(), {PcB, {}, QStringLiteral("Raum 1"), QStringLiteral("R2"), AddressB, {}});
    test::FakePupilPc pcA(AddressA, quint16(BasePort + 1)), pcB(AddressB, quint16(BasePort + 1));
    QVERIFY(pcA.listening() && pcB.listening());
    ImageIntake intake(main);
    QVERIFY(intake.start(QHostAddress(QStringLiteral("127.0.0.1"))));
    rooms::TActiveSittingsLogic live(main);
    connect(&main, &TMainObject::snapshotSourceRequested, &live, &rooms::TActiveSittingsLogic::SetSnapshotSource);
    intake.receivers().ShowSnapshot = [&live](const QByteArray& block) { live.ShowSnapshot(block); };
    QStringList thumbnails;
    intake.receivers().ScreenShot = [&thumbnails](const QByteArray&, const QString& address) { thumbnails << address; };
    QSignalSpy snapshot(&live, &rooms::TActiveSittingsLogic::bigViewRequested);
    const quint16 imagePort = quint16(main.Ports().ImageServer);

    tools->run(LessonTool::Snapshot, pupilRow(Anna, QStringLiteral("R1"), AddressA));
    QTRY_COMPARE(pcA.lines, std::vector<std::string>{"GiveScreen,35"});
    QVERIFY(pcB.lines.empty());

    sendPicture(AddressB, imagePort, "B1"); // another PC's picture while the snapshot is awaited
    QTRY_COMPARE(thumbnails, QStringList{AddressB});
    QCOMPARE(snapshot.size(), 0);

    sendPicture(AddressA, imagePort, "A1");
    QTRY_COMPARE(snapshot.size(), 1);
    QCOMPARE(snapshot[0], (QList<QVariant>{AddressA, QStringLiteral("Raum 1"), QStringLiteral("R1"), QByteArray("A1")}));
    QVERIFY(!main.SittingPlanIntake);

    sendPicture(AddressB, imagePort, "B2");
    sendPicture(AddressA, imagePort, "A2");
    QTRY_COMPARE(thumbnails.size(), 3); // the route has ended: both go to the thumbnails
    thumbnails.sort();
    QCOMPARE(thumbnails, (QStringList{AddressA, AddressB, AddressB}));
    QCOMPARE(snapshot.size(), 1);
}

QTEST_GUILESS_MAIN(LessonResultsTest)
#include "LessonResultsTest.moc"
