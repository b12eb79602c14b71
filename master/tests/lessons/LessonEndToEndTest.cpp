// End to end: the real agent program on a private Xvfb signs in to a master made of the real
// command server and the lesson view's logic. The teacher sends a distribution; the pupil confirms
// it by typing class and names into the agent's dialog; the teacher collects, and the worksheet
// comes back byte for byte into the distribution's results folder under the pupil's name, though
// another PC of the room cannot be reached. A PC whose lesson folders are full refuses the lesson,
// and the classroom console tells the teacher on that PC's row.
#include "master/core/TMainObject.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/lessons/LessonResultsFolder.h"
#include "master/core/lessons/TLessonProvideLogic.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/support/DistributedLesson.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RealAgent.h"
#include "platform/testing/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::lessons;
namespace seed = varnel::master::test::seed;
using seed::DistributedLesson;

namespace {
constexpr int basePort = 48600;
const QString clientGuid = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8F2}");
const QString pupilRow = QStringLiteral("{6A1B2C3D-4E5F-4061-8273-94A5B6C7D8F2}");
// A second PC of the room, signed in from an address this machine has no route to.
const QString unreachableGuid = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8F3}");
const QString unreachableRow = QStringLiteral("{6A1B2C3D-4E5F-4061-8273-94A5B6C7D8F3}");
const QByteArray worksheetBytes = QByteArray("Bruchrechnen: 3/4 + 1/8 = ?\r\n\x00\xff\xe4", 32);

// xdotool on the agent's display; its standard output, or nothing when it failed.
std::optional<QString> xdotool(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The teacher "MEIER" signed in, with `lesson` distributed to the room of PC01.
void seedTeacherWithPc01(test::MasterFixture& master, const DistributedLesson& lesson)
{
    master.useDataFolder(QStringLiteral("MEIER"));
    TMainObject& main = master.main;
    main.BasePort = basePort;
    main.SignedInUser.USR_IDENT = DistributedLesson::Teacher;
    seed::client(main.Connection(), clientGuid, QStringLiteral("PC01"));
    seed::distributedLesson(main.Connection(), lesson);
    seed::distributedLessonPupil(main.Connection(), pupilRow, clientGuid);
}

int positionOf(const TLessonProvideLogic& view, const QString& ident)
{
    for (std::size_t i = 0; i < view.rows().size(); ++i)
        if (view.rows()[i].ident == ident)
            return int(i);
    return -1;
}
} // namespace

class LessonEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void teacherSendsAndCollectsTheLessonOfARealAgent()
    {
        testing::XvfbServer display(1280, 1024);
        QTemporaryDir clientHome;
        test::MasterFixture master(nullptr);
        TMainObject& main = master.main;
        seedTeacherWithPc01(master, {{}, QStringLiteral("Template_blatt.txt"), {}});
        seed::client(main.Connection(), unreachableGuid, QStringLiteral("PC02"));
        seed::distributedLessonPupil(main.Connection(), unreachableRow, unreachableGuid);
        const QString lessonFolder = main.DataDir + QStringLiteral("Lessons/MEIER/") + DistributedLesson::Lesson;
        QVERIFY(QDir().mkpath(lessonFolder));
        QFile worksheet(lessonFolder + QStringLiteral("/Template_blatt.txt"));
        QVERIFY(worksheet.open(QIODevice::WriteOnly) && worksheet.write(worksheetBytes) == worksheetBytes.size());
        worksheet.close();

        MasterCommandServer commandServer(main);
        commandServer.listen(quint16(basePort), QHostAddress(QStringLiteral("127.0.0.1")));
        // Signed in after the server's start, which signs every PC out.
        seed::signedIn(main.Connection(), {.clientIdent = unreachableGuid, .room = QStringLiteral("Raum 1"),
                                              .clientSign = QStringLiteral("PC02"), .address = QStringLiteral("192.0.2.1")});
        TLessonProvideLogic view(main);
        view.ReloadLessonView();
        QVERIFY(view.rows()[std::size_t(positionOf(view, unreachableRow))].isOnline());
        const auto pupil = [&] { return view.rows()[std::size_t(positionOf(view, pupilRow))]; };
        QVERIFY(positionOf(view, pupilRow) >= 0);

        test::RealAgent agent(clientHome.path(), display.name(), basePort, clientGuid);
        QVERIFY(agent.start());
        QTRY_VERIFY_WITH_TIMEOUT(pupil().isOnline(), 15000);

        // "Aufgabe verteilen" on the distribution: the agent takes the package.
        QSignalSpy sent(&view, &TLessonProvideLogic::packageSent);
        view.SendLesson(positionOf(view, DistributedLesson::Distribution));
        QVERIFY(sent.wait(10000));
        QCOMPARE(sent.first().at(0).toInt(), 1);

        // The pupil confirms with class, name and first name: the row works, with the names.
        const QProcessEnvironment& environment = agent.environment();
        const auto confirmTask = [&] {
            QString dialog;
            QTRY_VERIFY_WITH_TIMEOUT(
                !(dialog = xdotool(environment, {"search", "--onlyvisible", "--name", "^Aufgabe$"}).value_or(QString()))
                     .isEmpty(),
                10000);
            QVERIFY(xdotool(environment, {"windowfocus", "--sync", dialog.section(QLatin1Char('\n'), 0, 0)}));
            QTest::qWait(300);
            for (const char* field : {"7b", "Berg", "Anna"}) {
                QVERIFY(xdotool(environment, {"type", "--delay", "30", field}));
                QVERIFY(xdotool(environment, {"key", "Tab"}));
            }
            QVERIFY(xdotool(environment, {"key", "Return"}));
        };
        confirmTask();
        QTRY_COMPARE_WITH_TIMEOUT(pupil().work, WorkState::Working, 10000);
        QCOMPARE(pupil().student, QStringLiteral("Berg, Anna"));

        // "Aufgabe einsammeln": the agent hands in, the master fetches the result.
        QSignalSpy stored(&view, &TLessonProvideLogic::resultStored);
        view.CollectResults(positionOf(view, DistributedLesson::Distribution));
        QVERIFY(stored.wait(15000));
        const QString expected = LessonResultsFolder::path(main.DataDir, QStringLiteral("MEIER"),
                                     DistributedLesson::LessonName, DistributedLesson::ClassName, DistributedLesson::Date)
            + QStringLiteral("Anna_Berg_Bruchrechnen.txt");
        QCOMPARE(stored.first().at(1).toString(), expected);
        QFile result(expected);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), worksheetBytes);
        QCOMPARE(pupil().work, WorkState::Finished);
        QCOMPARE(view.rows()[std::size_t(positionOf(view, unreachableRow))].work, WorkState::Untouched);

        // Sent again to the PC that handed in (the teacher hears first that its result stays),
        // confirmed and collected again: the new result lies beside the first, which is unchanged.
        master.prompt.questions.clear();
        sent.clear();
        view.SendLesson(positionOf(view, DistributedLesson::Distribution));
        QCOMPARE(master.prompt.questions, QStringList{TLessonProvideLogic::ResendQuestion.arg(1)});
        QVERIFY(sent.wait(10000));
        confirmTask();
        QTRY_COMPARE_WITH_TIMEOUT(pupil().work, WorkState::Working, 10000);
        QSignalSpy storedAgain(&view, &TLessonProvideLogic::resultStored);
        view.CollectResults(positionOf(view, DistributedLesson::Distribution));
        QVERIFY(storedAgain.wait(15000));
        const QString beside = expected.chopped(4) + QStringLiteral(" (2).txt");
        QCOMPARE(storedAgain.first().at(1).toString(), beside);
        for (const QString& file : {expected, beside}) {
            QFile kept(file);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), worksheetBytes);
        }

        QVERIFY(agent.stop());
    }

    void aLessonWithoutRoomShowsOnThePcsRow()
    {
        testing::XvfbServer display(1280, 1024);
        QTemporaryDir clientHome;
        test::MasterFixture master(nullptr);
        TMainObject& main = master.main;
        seedTeacherWithPc01(master, {});
        // 512 MiB really taken on disk in the PC's lesson folders.
        const QString lessons = clientHome.filePath(QStringLiteral("data/Lesson"));
        QVERIFY(QDir().mkpath(lessons));
        QCOMPARE(QProcess::execute(QStringLiteral("fallocate"),
                     {QStringLiteral("-l"), QStringLiteral("512M"), lessons + QStringLiteral("/alt.bin")}),
            0);

        MasterCommandServer commandServer(main);
        commandServer.listen(quint16(basePort), QHostAddress(QStringLiteral("127.0.0.1")));
        TActiveConnectLogic console(main);
        console.LoadProfiles();
        TLessonProvideLogic view(main);
        view.ReloadLessonView();
        test::RealAgent agent(clientHome.path(), display.name(), basePort, clientGuid);
        QVERIFY(agent.start());
        const auto row = [&] { return console.nodes()[std::size_t(console.findNode(clientGuid))]; };
        QVERIFY(console.findNode(clientGuid) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(row().online, 15000);
        // (No firewall service runs here: the row says so too.)
        const QString refused = QStringLiteral("Lektion nicht angenommen: kein Platz");
        QVERIFY(!row().warnings.contains(refused));

        QSignalSpy sent(&view, &TLessonProvideLogic::packageSent);
        view.SendLesson(positionOf(view, DistributedLesson::Distribution));
        QVERIFY(sent.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(row().warnings.contains(refused), 10000);

        // Room again: the lesson is taken and the row says nothing more.
        QVERIFY(QFile::remove(lessons + QStringLiteral("/alt.bin")));
        view.SendLesson(positionOf(view, DistributedLesson::Distribution));
        QTRY_VERIFY_WITH_TIMEOUT(!row().warnings.contains(refused), 10000);
        QVERIFY(agent.stop());
    }
};

QTEST_GUILESS_MAIN(LessonEndToEndTest)
#include "LessonEndToEndTest.moc"
