// "Laufende Anwendungen" without its window, against a pupil PC on loopback that answers with a
// process list: names and icons from the room's program tree by exact target (the first shortcut
// of a target, the tree read again when its file changes), "Alle zeigen",
// "RunningApps.str", the kill with its question, and a PC that cannot be reached or answers badly.
#include "master/core/screens/TRunningAppsLogic.h"
#include "master/core/server/ProgramTreeFile.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/ProgramTreeFiles.h"
#include "master/tests/support/TestPorts.h"

#include "common/AtomicFile.h"
#include "common/BlockParser.h"
#include "common/TreeListStream.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::MasterFixture;

namespace {

const QString PupilAddress = QStringLiteral("127.0.0.71");
const QString Room = QStringLiteral("Raum A");

QByteArray listBlock(const std::vector<std::string>& paths)
{
    TreeList list;
    for (const auto& path : paths)
        list.addRow(path);
    return QByteArray::fromStdString(encodeBlock(TreeListStream::write(list)));
}

QStringList names(const TRunningAppsLogic& logic)
{
    QStringList result;
    for (const auto& row : logic.rows())
        result << row.name;
    return result;
}

} // namespace

class RunningAppsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup()
    {
        logic.reset();
        pupil.reset();
        fixture.reset();
    }

    void namesProcessesByTheShortcutWhoseTargetIsTheirFile();
    void theFirstShortcutOfATargetNamesItAndANewTreeIsReadAgain();
    void killAsksThenSendsThePathAndFetchesAgain();
    void unreachableOrBadAnswersKeepThePreviousList();

private:
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<test::FakePupil> pupil;
    std::unique_ptr<TRunningAppsLogic> logic;
};

void RunningAppsTest::init()
{
    fixture = std::make_unique<MasterFixture>(nullptr);
    TMainObject& main = fixture->main;
    main.DataDir = fixture->home.filePath(QStringLiteral("Daten/"));
    QDir().mkpath(main.DataDir);
    main.BasePort = test::portOfThisProcess(45400);
    pupil = std::make_unique<test::FakePupil>(PupilAddress, quint16(main.Ports().IPClient));
    QVERIFY(pupil->isListening());
    // Icons 0..3; "notepad" has icon 1, "Ordner" is a folder without a target.
    const TreeList tree = test::shortcutTree("anna", {{"Editor", "/usr/bin/notepad", 1}, {"Rechner", "/opt/calc/calc", 2}});
    writeFileAtomically(QFile::encodeName(ProgramTreeFile::path(main.DataBaseDir, Room)).toStdString(),
                        test::programTreeBytes(tree, 4));
    logic = std::make_unique<TRunningAppsLogic>(main);
}

void RunningAppsTest::namesProcessesByTheShortcutWhoseTargetIsTheirFile()
{
    // "pad" lies within the target "/usr/bin/notepad" and "/usr/bin/NOTEPAD" differs in case:
    // neither is named after the editor.
    pupil->answerWith(listBlock({"/usr/lib/systemd/systemd", "/usr/bin/notepad", "/usr/bin/pad", "/usr/bin/NOTEPAD",
                                 "/opt/calc/calc", "/usr/bin/notepad"}));
    QSignalSpy opened(logic.get(), &TRunningAppsLogic::opened);
    logic->OpenRunningApps(PupilAddress, Room, QStringLiteral("Raum A / PC01"));
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(logic->address(), PupilAddress);
    QCOMPARE(logic->title(), QStringLiteral("Raum A / PC01"));
    QCOMPARE(pupil->connections()[0]->received, QByteArray("GET_RUNNING_APPS\r\n"));
    QCOMPARE(logic->programTree().icons.size(), 4);

    QCOMPARE(names(*logic), (QStringList{"Editor", "Rechner", "Editor"}));
    QCOMPARE(logic->rows()[0].image, 1);
    QCOMPARE(logic->rows()[1].image, 2);
    QCOMPARE(logic->rows()[1].path, QStringLiteral("/opt/calc/calc"));

    logic->setShowAll(true);
    QCOMPARE(names(*logic), (QStringList{"systemd", "Editor", "pad", "NOTEPAD", "Rechner", "Editor"}));
    QCOMPARE(logic->rows()[0].image, TRunningAppsLogic::UnlistedImage);
    QVERIFY(!logic->rows()[2].listed);

    // The list is kept as it came.
    QFile stored(fixture->main.DataDir + TRunningAppsLogic::FileName);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), listBlock({"/usr/lib/systemd/systemd", "/usr/bin/notepad", "/usr/bin/pad", "/usr/bin/NOTEPAD",
                                          "/opt/calc/calc", "/usr/bin/notepad"}).mid(4));

    // A room without a program tree names nothing: without "Alle zeigen" the list is empty.
    logic->setShowAll(false);
    QSignalSpy reopened(logic.get(), &TRunningAppsLogic::opened);
    logic->OpenRunningApps(PupilAddress, QStringLiteral("Raum ohne Baum"), QStringLiteral("x"));
    QTRY_COMPARE(reopened.size(), 1);
    QVERIFY(logic->rows().empty());
    QVERIFY(fixture->prompt.informations.isEmpty());
}

void RunningAppsTest::theFirstShortcutOfATargetNamesItAndANewTreeIsReadAgain()
{
    // Two profiles start the same program: the first shortcut depth first names it.
    TreeList tree = test::shortcutTree("anna", {{"Editor von Anna", "/usr/bin/notepad", 1}});
    const TreeList ben = test::shortcutTree("ben", {{"Editor von Ben", "/usr/bin/notepad", 2}, {"Rechner", "/opt/calc/calc", 3}});
    tree.rows.push_back(ben.rows.front());
    const QString file = ProgramTreeFile::path(fixture->main.DataBaseDir, Room);
    writeFileAtomically(QFile::encodeName(file).toStdString(), test::programTreeBytes(tree, 4));
    pupil->answerWith(listBlock({"/usr/bin/notepad", "/opt/calc/calc"}));
    QSignalSpy opened(logic.get(), &TRunningAppsLogic::opened);
    logic->OpenRunningApps(PupilAddress, Room, QStringLiteral("t"));
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(names(*logic), (QStringList{"Editor von Anna", "Rechner"}));
    QCOMPARE(logic->rows()[0].image, 1);

    // A new program tree of the room (a PC sent its programs again) names the processes anew.
    writeFileAtomically(QFile::encodeName(file).toStdString(),
        test::programTreeBytes(test::shortcutTree("anna", {{"Notizen", "/usr/bin/notepad", 2}}), 3));
    logic->setShowAll(false);
    QTRY_COMPARE(names(*logic), (QStringList{"Notizen"}));
    QCOMPARE(logic->programTree().icons.size(), 3);
    QFile::remove(file);
    logic->setShowAll(true);
    QTRY_COMPARE(names(*logic), (QStringList{"notepad", "calc"}));
}

void RunningAppsTest::killAsksThenSendsThePathAndFetchesAgain()
{
    pupil->answerWith(listBlock({"/opt/calc/calc", "/usr/bin/my editor"}));
    QSignalSpy opened(logic.get(), &TRunningAppsLogic::opened);
    logic->OpenRunningApps(PupilAddress, Room, QStringLiteral("t"));
    QTRY_COMPARE(opened.size(), 1);
    logic->setShowAll(true);

    fixture->prompt.answer = false;
    logic->Kill(1);
    QCOMPARE(fixture->prompt.questions, QStringList{TRunningAppsLogic::killQuestion(QStringLiteral("my editor"))});
    QVERIFY(fixture->prompt.questions[0].startsWith(QStringLiteral("Sind Sie sicher, dass Sie die Anwendung > my editor < beenden wollen?\r\rACHTUNG!\r")));
    QTest::qWait(100);
    QCOMPARE(pupil->connections().size(), std::size_t(1));

    fixture->prompt.answer = true;
    QSignalSpy rows(logic.get(), &TRunningAppsLogic::rowsChanged);
    logic->Kill(1);
    QTRY_COMPARE(pupil->connections().size(), std::size_t(3));
    // The path unquoted after the comma, then the list again.
    QTRY_COMPARE(pupil->connections()[1]->received, QByteArray("DESTROY_APPS,/usr/bin/my editor\r\n"));
    QTRY_COMPARE(pupil->connections()[2]->received, QByteArray("GET_RUNNING_APPS\r\n"));
    QTRY_COMPARE(rows.size(), 1);
    logic->Kill(-1); // no focused row: nothing
    logic->Kill(7);
    QCOMPARE(fixture->prompt.questions.size(), 2);
}

void RunningAppsTest::unreachableOrBadAnswersKeepThePreviousList()
{
    pupil->answerWith(listBlock({"/opt/calc/calc"}));
    QSignalSpy opened(logic.get(), &TRunningAppsLogic::opened);
    logic->OpenRunningApps(PupilAddress, Room, QStringLiteral("t"));
    QTRY_COMPARE(opened.size(), 1);

    const struct {
        const char* name;
        QByteArray answer;
    } cases[] = {
        {"not a tree list", QByteArray::fromStdString(encodeBlock("garbage"))},
        {"a count above the cap", QByteArray::fromHex("7fffffff")},
    };
    for (const auto& c : cases) {
        fixture->prompt.informations.clear();
        pupil->answerWith(c.answer);
        logic->FetchRunningApps();
        QTRY_COMPARE_WITH_TIMEOUT(fixture->prompt.informations, QStringList{TRunningAppsLogic::UnreachableText}, 15000);
        QCOMPARE(names(*logic), QStringList{"Rechner"});
    }

    // A PC that does not answer the connect is not opened.
    fixture->prompt.informations.clear();
    logic->OpenRunningApps(QStringLiteral("127.0.0.72"), Room, QStringLiteral("t"));
    QTRY_COMPARE(fixture->prompt.informations, QStringList{TRunningAppsLogic::UnreachableText});
    QCOMPARE(opened.size(), 1);
    QCOMPARE(logic->address(), PupilAddress);
}

QTEST_MAIN(RunningAppsTest)
#include "RunningAppsTest.moc"
