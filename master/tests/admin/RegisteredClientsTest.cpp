// "Registrierte Clients" and the program-tree viewer without windows, on SQLite and PostgreSQL:
// what a teacher who is not the administrator may do, deleting with history, asking a PC for its
// programs (offline, unreachable, and a PC that takes the request), and a room's stored tree.
#include "master/core/admin/TRegApplicationLogic.h"
#include "master/core/admin/TRegClientsLogic.h"
#include "master/core/admin/TZEMADODBGridLogic.h"
#include "master/core/server/ProgramTreeFile.h"
#include "master/core/server/ProgramTreeRequest.h"
#include "master/core/server/ProgramTreeWriter.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/ProgramTreeFiles.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"

#include "common/AtomicFile.h"
#include "common/ByteOrder.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::admin;
using varnel::master::test::MasterFixture;

namespace {

const QString Pc1 = QStringLiteral("{00000000-0000-0000-0000-0000000000C1}");
const QString Pc2 = QStringLiteral("{00000000-0000-0000-0000-0000000000C2}");
const QString Profile = QStringLiteral("{00000000-0000-0000-0000-0000000000F1}");
const QString PupilAddress = QStringLiteral("127.0.0.61");

} // namespace

class RegisteredClientsTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup()
    {
        logic.reset();
        grid.reset();
        fixture.reset();
    }

    void listsEveryPcByRoomAndName();
    void onlyTheAdministratorDeletesAndRequests();
    void deletingCopiesThePcAndItsMembershipsIntoHistory();
    void anOfflinePcIsNotAsked();
    void anUnreachablePcEndsTheRequest();
    void aSignedInPcIsAskedAndTheProgressFollowsIt();
    void viewerShowsTheStoredTreeAndDeletesOnlyTheRows();
    void aTreePastTheBoundsIsRefusedAndTheTeacherTold();

private:
    void signInAsAdministrator(bool administrator);
    int rowOf(const QString& ident) const { return grid->model().rowOfKey(QStringLiteral("RGC_IDENT"), ident); }
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<TZEMADODBGridLogic> grid;
    std::unique_ptr<TRegClientsLogic> logic;
};

void RegisteredClientsTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    TMainObject& main = fixture->main;
    main.DataDir = fixture->home.filePath(QStringLiteral("Daten/"));
    main.BasePort = test::portOfThisProcess(45300);
    test::seed::client(fixture->db(), Pc2, QStringLiteral("PC02"), QStringLiteral("Raum B"));
    test::seed::client(fixture->db(), Pc1, QStringLiteral("PC01"), QStringLiteral("Raum A"));
    test::seed::profile(fixture->db(), Profile, QStringLiteral("Mathe"));
    test::seed::member(fixture->db(), Profile, Pc1);
    signInAsAdministrator(true);
    grid = std::make_unique<TZEMADODBGridLogic>();
    logic = std::make_unique<TRegClientsLogic>(main, *grid);
    logic->RefreshClients({});
}

void RegisteredClientsTest::signInAsAdministrator(bool administrator)
{
    fixture->main.SignedInUser.USR_IDENT =
        administrator ? fixture->main.AdminIdent : QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
    fixture->main.SignedInUser.USR_LOGINNAME = QStringLiteral("CHEF");
}

void RegisteredClientsTest::listsEveryPcByRoomAndName()
{
    QCOMPARE(int(grid->model().dataRows().size()), 2);
    QCOMPARE(logic->signOf(grid->model().dataRows()[0]), QStringLiteral("PC01"));
    QCOMPARE(logic->roomOf(grid->model().dataRows()[1]), QStringLiteral("Raum B"));
    // The current row stays current over a reload.
    QCOMPARE(logic->RefreshClients(Pc2), rowOf(Pc2));
}

void RegisteredClientsTest::onlyTheAdministratorDeletesAndRequests()
{
    signInAsAdministrator(false);
    QVERIFY(!logic->isAdministrator());
    QVERIFY(!logic->Delete(rowOf(Pc1)));
    test::FakePupil pupil(PupilAddress, quint16(fixture->main.Ports().IPClient));
    test::seed::signedIn(fixture->db(), {Pc1, {}, QStringLiteral("Raum A"), QStringLiteral("PC01"), PupilAddress, {}});
    logic->RequestProgramTree(rowOf(Pc1));
    QTest::qWait(100);
    QVERIFY(pupil.connections().empty());
    QVERIFY(fixture->prompt.questions.isEmpty());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS")), 2);
}

void RegisteredClientsTest::deletingCopiesThePcAndItsMembershipsIntoHistory()
{
    fixture->prompt.answer = false;
    QVERIFY(!logic->Delete(rowOf(Pc1)));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS")), 2);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS")), 1);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS_A")), 0);

    fixture->prompt.answer = true;
    QVERIFY(logic->Delete(rowOf(Pc1)));
    QCOMPARE(fixture->prompt.questions.size(), 2); // only the PC's deletion asks
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS WHERE RGC_IDENT = ?"), {Pc1}), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS_A WHERE RGC_IDENT = ?"), {Pc1}), 1);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS")), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS_A WHERE GRC_INDEX_CLIENT = ?"), {Pc1}), 1);
    QCOMPARE(logic->RefreshClients(Pc1), grid->model().dataRows().front());
    QCOMPARE(int(grid->model().dataRows().size()), 1);
}

void RegisteredClientsTest::anOfflinePcIsNotAsked()
{
    test::FakePupil pupil(PupilAddress, quint16(fixture->main.Ports().IPClient));
    QSignalSpy opened(logic.get(), &TRegClientsLogic::progressOpened);
    logic->RequestProgramTree(rowOf(Pc1));
    QCOMPARE(fixture->prompt.informations, QStringList{TRegClientsLogic::OfflineText});
    QTest::qWait(100);
    QVERIFY(pupil.connections().empty());
    QVERIFY(opened.isEmpty());
    QVERIFY(!fixture->main.ProgramTreeIntake);
}

void RegisteredClientsTest::anUnreachablePcEndsTheRequest()
{
    // Nothing listens at this address.
    test::seed::signedIn(fixture->db(), {Pc1, {}, QStringLiteral("Raum A"), QStringLiteral("PC01"), QStringLiteral("127.0.0.62"), {}});
    QSignalSpy closed(logic.get(), &TRegClientsLogic::progressClosed);
    logic->RequestProgramTree(rowOf(Pc1));
    QVERIFY(fixture->main.ProgramTreeIntake);
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(fixture->prompt.informations, QStringList{TRegClientsLogic::UnreachableText});
    QVERIFY(!fixture->main.ProgramTreeIntake);
}

void RegisteredClientsTest::aSignedInPcIsAskedAndTheProgressFollowsIt()
{
    test::FakePupil pupil(PupilAddress, quint16(fixture->main.Ports().IPClient));
    QVERIFY(pupil.isListening());
    test::seed::signedIn(fixture->db(), {Pc1, {}, QStringLiteral("Raum A"), QStringLiteral("PC01"), PupilAddress, {}});
    QSignalSpy opened(logic.get(), &TRegClientsLogic::progressOpened);
    QSignalSpy status(logic.get(), &TRegClientsLogic::progressStatus);
    QSignalSpy closed(logic.get(), &TRegClientsLogic::progressClosed);
    logic->RequestProgramTree(rowOf(Pc1));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0][0].toString(), QStringLiteral("Raum A / PC01"));
    QCOMPARE(opened[0][1].toString(), TRegClientsLogic::ConnectingText);
    QVERIFY(fixture->main.ProgramTree.accepts(PupilAddress));
    QCOMPARE(fixture->main.ProgramTree.room(), QStringLiteral("Raum A"));
    QTRY_COMPARE(status.size(), 1);
    QCOMPARE(status[0][0].toString(), TRegClientsLogic::ConnectedText);
    QTRY_COMPARE(pupil.connections().size(), std::size_t(1));
    QTRY_COMPARE(pupil.connections()[0]->received, QByteArray("GETREGISTRY\r\n"));

    // The PC's lines reach the progress window through the central object's events.
    emit fixture->main.Events.programTreeStatus(CollectingStatusText);
    emit fixture->main.Events.programTreeFinished();
    QCOMPARE(status.last()[0].toString(), CollectingStatusText);
    QCOMPARE(closed.size(), 1);
    QVERIFY(fixture->prompt.informations.isEmpty());
}

void RegisteredClientsTest::viewerShowsTheStoredTreeAndDeletesOnlyTheRows()
{
    TMainObject& main = fixture->main;
    const QString room = QStringLiteral("Raum A");
    const TreeList tree = test::shortcutTree("anna", {{"Editor", "/usr/bin/editor", 1}, {"Rechner", "/usr/bin/calc", 2}});
    writeFileAtomically(QFile::encodeName(ProgramTreeFile::path(main.DataBaseDir, room)).toStdString(),
                        test::programTreeBytes(tree, 3));
    test::seed::programTree(fixture->db(), room);
    fixture->db().execute(QStringLiteral("INSERT INTO ICONS (ICO_ROOM) VALUES (?)"), {room});
    test::seed::programTree(fixture->db(), QStringLiteral("Raum B"));

    TRegApplicationLogic viewer(main);
    viewer.load(room);
    QCOMPARE(viewer.programTree().icons.size(), 3);
    QCOMPARE(viewer.programTree().tree, tree);

    fixture->prompt.answer = false;
    QVERIFY(!viewer.Delete());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM PRGTREE")), 2);
    fixture->prompt.answer = true;
    QVERIFY(viewer.Delete());
    QCOMPARE(fixture->prompt.questions.last(), TRegApplicationLogic::DeleteQuestion);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM PRGTREE WHERE TRE_ROOM = ?"), {room}), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM ICONS")), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM PRGTREE")), 1);
    // The file stays: the viewer shows the tree again.
    TRegApplicationLogic again(main);
    again.load(room);
    QCOMPARE(again.programTree().tree, tree);

    // A tree without icons still shows its rows; a room without a file shows nothing.
    writeFileAtomically(QFile::encodeName(ProgramTreeFile::path(main.DataBaseDir, QStringLiteral("Raum B"))).toStdString(),
                        test::programTreeBytes(tree, 0));
    again.load(QStringLiteral("Raum B"));
    QVERIFY(again.programTree().icons.isEmpty());
    QCOMPARE(again.programTree().tree, tree);
    again.load(QStringLiteral("Raum C"));
    QVERIFY(again.programTree().tree.rows.empty());
    again.load(QStringLiteral("../Raum A"));
    QVERIFY(again.programTree().tree.rows.empty());
}

void RegisteredClientsTest::aTreePastTheBoundsIsRefusedAndTheTeacherTold()
{
    TMainObject& main = fixture->main;
    const QString room = QStringLiteral("Raum A");
    // One row of a million empty values: 4 MB of tree in a container of a few KiB, 32 MB of texts.
    std::string row;
    for (const std::int32_t field : {-1, 1, 24, 0, -1, -1, 0, 0, 1'000'000})
        appendLittleEndian32(row, field);
    row.append(4'000'000, '\0');
    TKvStreams wide;
    wide.AddStream("TREE", row);
    // Icons of 8 MiB of zeros, in a container of a few KiB.
    TKvStreams bomb;
    bomb.AddStream("TREE", TreeListStream::write(test::shortcutTree("anna", {{"Editor", "/usr/bin/editor", 0}})));
    bomb.AddStream("0", std::string(8 << 20, '\0'));
    for (const TKvStreams* hostile : {&wide, &bomb}) {
        std::string bytes;
        hostile->SaveToStream(bytes);
        main.ProgramTree.begin(room, PupilAddress);
        QVERIFY(!ProgramTreeWriter::WriteRegistryTree(main, QByteArray::fromStdString(bytes), PupilAddress));
        QVERIFY(!main.ProgramTreeIntake);
        QTRY_COMPARE(fixture->prompt.informations.size(), hostile == &wide ? 1 : 2);
        QCOMPARE(fixture->prompt.informations.last(), ProgramTreeRefusedText);
    }
    QVERIFY(!QFile::exists(ProgramTreeFile::path(main.DataBaseDir, room)));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM PRGTREE")), 0);

    // A real tree is taken, and told nothing.
    main.ProgramTree.begin(room, PupilAddress);
    const std::string real = test::programTreeBytes(test::shortcutTree("anna", {{"Editor", "/usr/bin/editor", 1}}), 2);
    QVERIFY(ProgramTreeWriter::WriteRegistryTree(main, QByteArray::fromStdString(real), PupilAddress));
    QTest::qWait(20);
    QCOMPARE(fixture->prompt.informations.size(), 2);
}

QTEST_MAIN(RegisteredClientsTest)
#include "RegisteredClientsTest.moc"
