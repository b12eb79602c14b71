// The seat plan editor and the live seat plan without windows. The editor on SQLite and on
// PostgreSQL: which file a room and class show, when the pair's plan is stored and where the
// pupil's names go. The live plan against the real command server and stream intake, with pupil
// PCs that sign in and out on their own loopback addresses: the lamps and user names follow, and
// a snapshot asks the PC with `GiveScreen` and opens its answer in a big view.
#include "master/core/db/Rooms.h"
#include "master/core/rooms/SeatRows.h"
#include "master/core/rooms/TActiveSittingsLogic.h"
#include "master/core/rooms/TClassSittingsLogic.h"
#include "master/core/server/ImageIntake.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/FakePupilPc.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RawClient.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"

#include "common/BlockParser.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::rooms;
using varnel::master::test::MasterFixture;
using varnel::master::test::RawClient;

namespace {

// A base port per process (47000 to 47490).
const int BasePort = 47000 + int(test::portOfThisProcess(0) % 50) * 10;
const QString RoomA = QStringLiteral("{11111111-1111-4111-8111-111111111111}");
const QString RoomB = QStringLiteral("{22222222-2222-4222-8222-222222222222}");
const QString ClassA = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");
const QString ClassB = QStringLiteral("{A0000000-0000-4000-8000-00000000000B}");
const QString Pc1 = QStringLiteral("{C0000000-0000-4000-8000-000000000001}");
const QString Pc2 = QStringLiteral("{C0000000-0000-4000-8000-000000000002}");
const QString Pc1Address = QStringLiteral("127.0.0.151");
const QString Pc2Address = QStringLiteral("127.0.0.152");

SeatRow seat(const QString& sign, int left, const QString& pcName = {}, const QString& pcIdent = {},
    const QString& name = {}, const QString& vorname = {})
{
    return {sign, left, 20, 3, 16762566, 255, 8388608, pcName, pcIdent, name, vorname};
}

std::string loginLine(const QString& sign, const QString& ident, const QString& user)
{
    return QStringLiteral("LOGIN,\"%1\",%2,\"Raum 1\",\"%3\"").arg(sign, ident, user).toStdString();
}

} // namespace

class SeatPlansTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }

    void openingAndClosingStoresACopyOfTheLayout();
    void closeStoresUnderThePairShownNotTheChosenOne();
    void droppedPupilKeepsNameBeforeVorname();
    void seatsAddedToTheRoomLaterStayOutOfThePlan();
    void missingRoomFileGivesAnEmptyPlanThatIsStored();
    void noRoomOrNoClassStoresNothing();
    void damagedOrWronglyNamedPlanIsReported();

    void livePlanShowsTheFirstPairAndMarksThePc();
    void lampsAndUserNamesFollowSignInAndOut();
    void snapshotAsksThePcAndOpensItsPicture();
    void vncAndMessageGoOnlyToSignedInPcs();
    void runningApplicationsAreThoseOfTheSeatsPc();

private:
    void writeRoom(const QString& room, const std::vector<SeatRow>& rows);
    QString path(const QString& ident) const { return fixture->main.DataDir + ident + QStringLiteral(".rom"); }
    std::unique_ptr<MasterFixture> fixture;
};

void SeatPlansTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    fixture->useDataFolder();
    fixture->main.BasePort = BasePort;
    test::seed::room(fixture->db(), RoomA, QStringLiteral("Aula"));
    test::seed::room(fixture->db(), RoomB, QStringLiteral("Zimmer"));
    test::seed::schoolClass(fixture->db(), ClassA, QStringLiteral("5a"));
    test::seed::schoolClass(fixture->db(), ClassB, QStringLiteral("7b"));
}

void SeatPlansTest::writeRoom(const QString& room, const std::vector<SeatRow>& rows)
{
    SeatArea area;
    CreateSeatsFromRows(area, rows, SeatVariant::RoomEditor);
    WriteSeatRows(area, path(room));
}

void SeatPlansTest::openingAndClosingStoresACopyOfTheLayout()
{
    writeRoom(RoomA, {seat("PC1", 20, "R1", Pc1), seat("PC2", 120)});
    TClassSittingsLogic editor(fixture->main);
    editor.PrepareEditor();
    QCOMPARE(editor.choice().roomIdent(), RoomA); // first by name
    QCOMPARE(editor.choice().classIdent(), ClassA);
    QCOMPARE(editor.area().seats().size(), std::size_t(2));
    const Seat& first = *editor.area().seats()[0];
    QVERIFY(first.Editable());
    QVERIFY(first.deleteSubItemEnabled(SeatCommand::ClearUser) && !first.deleteSubItemEnabled(SeatCommand::DeleteSeat));
    editor.Close();
    editor.closed();
    const auto plan = db::Rooms(fixture->db()).planFile(RoomA, ClassA);
    QVERIFY(plan);
    QCOMPARE(readSeatFile(path(*plan)), readSeatFile(path(RoomA)));
    editor.PrepareEditor();
    editor.Close();
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM SITTINGPLAN")), 1); // one row per pair
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM SITTINGPLAN WHERE SPL_LFDNR = SPL_FILE")), 1);
    QVERIFY(fixture->prompt.questions.isEmpty() && fixture->prompt.errors.isEmpty());
}

void SeatPlansTest::closeStoresUnderThePairShownNotTheChosenOne()
{
    writeRoom(RoomA, {seat("PC1", 20)});
    writeRoom(RoomB, {seat("PC1", 20), seat("PC2", 120), seat("PC3", 220)});
    TClassSittingsLogic editor(fixture->main);
    editor.PrepareEditor();
    editor.Close(); // the teacher chose Zimmer in the box, but did not press "Wechseln"
    QVERIFY(db::Rooms(fixture->db()).planFile(RoomA, ClassA));
    QVERIFY(!db::Rooms(fixture->db()).planFile(RoomB, ClassA));

    editor.Change(RoomB, ClassB); // stores Aula/5a again, then shows Zimmer/7b
    QCOMPARE(editor.area().seats().size(), std::size_t(3));
    editor.area().seats()[1]->moveTo(300, 300);
    editor.Change(RoomB, ClassB); // the same pair: stored and loaded unchanged
    QCOMPARE(editor.area().seats().size(), std::size_t(3));
    QCOMPARE(editor.area().seats()[1]->left(), 300);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM SITTINGPLAN")), 2);
    QCOMPARE(readSeatFile(path(RoomB))[1].left, 120); // the room's layout keeps its place
}

void SeatPlansTest::droppedPupilKeepsNameBeforeVorname()
{
    writeRoom(RoomA, {seat("PC1", 20, "R1", Pc1)});
    test::seed::pupil(fixture->db(), ClassA, QStringLiteral("Meier"), QStringLiteral("Anna"));
    test::seed::pupil(fixture->db(), ClassA, QStringLiteral("Abel"), QStringLiteral("Kai"));
    TClassSittingsLogic editor(fixture->main);
    editor.PrepareEditor();
    QCOMPARE(editor.pupils().size(), std::size_t(2));
    QCOMPARE(editor.pupils()[0].name, QStringLiteral("Abel")); // by Name, then Vorname
    const db::PupilRow& meier = editor.pupils()[1];
    Seat* target = editor.area().seats()[0];
    QVERIFY(target->takeDrop(QStringLiteral("User"), {meier.name, meier.vorname, meier.ident}));
    QCOMPARE(target->pupilLabel(), QStringLiteral("Meier, Anna"));
    QCOMPARE(target->PCName(), QStringLiteral("R1"));
    editor.Close();
    const std::vector<SeatRow> stored = readSeatFile(path(*db::Rooms(fixture->db()).planFile(RoomA, ClassA)));
    QCOMPARE(stored[0].firstName, QStringLiteral("Meier")); // WFirstName
    QCOMPARE(stored[0].lastName, QStringLiteral("Anna"));   // WLastName
}

void SeatPlansTest::seatsAddedToTheRoomLaterStayOutOfThePlan()
{
    writeRoom(RoomA, {seat("PC1", 20)});
    TClassSittingsLogic editor(fixture->main);
    editor.PrepareEditor();
    editor.Close();
    writeRoom(RoomA, {seat("PC1", 20), seat("PC2", 120)});
    editor.PrepareEditor();
    QCOMPARE(editor.area().seats().size(), std::size_t(1));
}

void SeatPlansTest::missingRoomFileGivesAnEmptyPlanThatIsStored()
{
    TClassSittingsLogic editor(fixture->main);
    editor.PrepareEditor();
    QVERIFY(editor.area().isEmpty());
    QVERIFY(fixture->prompt.errors.isEmpty()); // no message for a room without a file
    editor.Close();
    const auto plan = db::Rooms(fixture->db()).planFile(RoomA, ClassA);
    QVERIFY(plan);
    QVERIFY(readSeatFile(path(*plan)).empty());
}

void SeatPlansTest::noRoomOrNoClassStoresNothing()
{
    fixture->db().execute(QStringLiteral("DELETE FROM CLASSES"));
    TClassSittingsLogic editor(fixture->main);
    editor.PrepareEditor();
    QVERIFY(editor.choice().classIdent().isEmpty());
    QVERIFY(!editor.SavePlan());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM SITTINGPLAN")), 0);
}

void SeatPlansTest::damagedOrWronglyNamedPlanIsReported()
{
    writeRoom(RoomA, {seat("PC1", 20), seat("PC1", 120)}); // a name twice
    TClassSittingsLogic editor(fixture->main);
    editor.PrepareEditor();
    QVERIFY(editor.area().isEmpty());
    QCOMPARE(fixture->prompt.errors.size(), 1);

    fixture->db().execute(QStringLiteral("INSERT INTO SITTINGPLAN (SPL_LFDNR, SPL_INDEX_ROOM, SPL_INDEX_CLASS, SPL_FILE) "
                                         "VALUES (?, ?, ?, ?)"),
        {QStringLiteral("x"), RoomB, ClassB, QStringLiteral("/etc/passwd")});
    editor.Change(RoomB, ClassB);
    QCOMPARE(fixture->prompt.errors.size(), 2);
    QVERIFY(fixture->prompt.errors.last().contains(QStringLiteral("/etc/passwd")));
    QVERIFY(!editor.SavePlan()); // nothing is written there
    QCOMPARE(fixture->prompt.errors.size(), 3);
}

void SeatPlansTest::livePlanShowsTheFirstPairAndMarksThePc()
{
    writeRoom(RoomA, {seat("PC1", 20, "R1", Pc1, "Meier", "Anna"), seat("PC2", 120, "R2", Pc2)});
    TActiveSittingsLogic live(fixture->main);
    live.setMarkedPC(QStringLiteral("R2"));
    live.PrepareView();
    QCOMPARE(live.choice().roomIdent(), RoomA);
    QCOMPARE(live.area().seats().size(), std::size_t(2));
    const Seat& marked = *live.area().seats()[1];
    QVERIFY(!marked.Editable());
    QCOMPARE(marked.background(), colours::Red);
    QCOMPARE(marked.labelColour(), colours::White);
    QCOMPARE(live.area().seats()[0]->background(), 16762566);
    QCOMPARE(live.area().seats()[0]->lampColour(), colours::Red); // a PC, not signed in

    // Another PC named: one seat is marked at a time, and the first shows its own colours again.
    live.setMarkedPC(QStringLiteral("R1"));
    live.HighlightSeat();
    QCOMPARE(live.area().seats()[0]->background(), colours::Red);
    QCOMPARE(marked.background(), 16762566);
    QCOMPARE(marked.labelColour(), colours::Navy);
    live.setMarkedPC(QString());
    live.HighlightSeat();
    QCOMPARE(live.area().seats()[0]->background(), 16762566);

    live.Change(RoomB, ClassA); // Zimmer has no file: reported, no seats
    QVERIFY(live.area().isEmpty());
    QCOMPARE(fixture->prompt.errors.size(), 1);
}

void SeatPlansTest::lampsAndUserNamesFollowSignInAndOut()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != QLatin1String("sqlite"))
        QSKIP("the command server's sign-ins are the same on both engines; run once");
    test::seed::client(fixture->db(), Pc1, QStringLiteral("R1"));
    test::seed::client(fixture->db(), Pc2, QStringLiteral("R2"));
    writeRoom(RoomA, {seat("PC1", 20, "R1", Pc1), seat("PC2", 120, "R2", Pc2, "Meier", "Anna")});
    MasterCommandServer server(fixture->main);
    server.listen(quint16(BasePort), QHostAddress(QStringLiteral("127.0.0.1")));
    TActiveSittingsLogic live(fixture->main);
    live.PrepareView();
    Seat& empty = *live.area().seats()[0];
    Seat& taken = *live.area().seats()[1];

    RawClient pc1(Pc1Address, quint16(BasePort));
    RawClient pc2(Pc2Address, quint16(BasePort));
    pc1.sendLine(loginLine(QStringLiteral("R1"), Pc1, QStringLiteral("schueler1")));
    QVERIFY(!pc1.readReplyRows().isEmpty()); // "NO PROFILE": the PCs belong to no profile
    pc2.sendLine(loginLine(QStringLiteral("R2"), Pc2, QStringLiteral("schueler2")));
    QVERIFY(!pc2.readReplyRows().isEmpty());
    QTRY_COMPARE(empty.lampColour(), colours::Yellow);
    QTRY_COMPARE(taken.lampColour(), colours::Yellow);
    QCOMPARE(empty.pupilLabel(), QStringLiteral("schueler1")); // the signed-in user where no pupil sits, no stray ","
    QCOMPARE(empty.OnlineIP, Pc1Address);
    QCOMPARE(empty.OnlineRoom, QStringLiteral("Raum 1"));
    QCOMPARE(taken.pupilLabel(), QStringLiteral("Meier, Anna")); // a planned pupil is never replaced

    pc1.sendLine("LOGOUT");
    QTRY_COMPARE(empty.lampColour(), colours::Red);
    QCOMPARE(empty.pupilLabel(), QString());
    QVERIFY(empty.OnlineIP.isEmpty());
    QCOMPARE(taken.lampColour(), colours::Yellow);
}

void SeatPlansTest::snapshotAsksThePcAndOpensItsPicture()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != QLatin1String("sqlite"))
        QSKIP("no database work beyond the other cases; run once");
    test::seed::client(fixture->db(), Pc1, QStringLiteral("R1"));
    test::seed::client(fixture->db(), Pc2, QStringLiteral("R2"));
    test::seed::signedIn(fixture->db(), {Pc1, {}, QStringLiteral("Raum 1"), QStringLiteral("R1"), Pc1Address, {}});
    writeRoom(RoomA, {seat("PC1", 20, "R1", Pc1), seat("PC2", 120, "R2", Pc2)});
    fixture->main.Compress = 35;
    test::FakePupilPc pc1(Pc1Address, quint16(BasePort + 1)), pc2(Pc2Address, quint16(BasePort + 1));
    QVERIFY(pc1.listening() && pc2.listening());
    ImageIntake intake(fixture->main);
    QVERIFY(intake.start(QHostAddress(QStringLiteral("127.0.0.1"))));
    TActiveSittingsLogic live(fixture->main);
    intake.receivers().ShowSnapshot = [&live](const QByteArray& block) { live.ShowSnapshot(block); };
    live.PrepareView();
    QSignalSpy bigView(&live, &TActiveSittingsLogic::bigViewRequested);

    live.area().seats()[1]->run(SeatCommand::Snapshot); // not signed in: nothing is sent
    QVERIFY(!fixture->main.SittingPlanIntake);

    live.area().seats()[0]->run(SeatCommand::Snapshot);
    QVERIFY(fixture->main.SittingPlanIntake);
    QTRY_COMPARE(pc1.lines, std::vector<std::string>{"GiveScreen,35"});

    const QByteArray jpeg("\xFF\xD8\xFF\xE0 a picture", 15);
    QTcpSocket answer;
    QVERIFY(answer.bind(QHostAddress(Pc1Address)));
    answer.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(fixture->main.Ports().ImageServer));
    QVERIFY(answer.waitForConnected(2000));
    const std::string block = encodeBlock(std::string_view(jpeg.constData(), std::size_t(jpeg.size())));
    answer.write(block.data(), qint64(block.size()));
    answer.disconnectFromHost();
    QTRY_COMPARE(bigView.size(), 1);
    QCOMPARE(bigView[0].at(0).toString(), Pc1Address);
    QCOMPARE(bigView[0].at(1).toString(), QStringLiteral("Raum 1"));
    QCOMPARE(bigView[0].at(2).toString(), QStringLiteral("R1"));
    QCOMPARE(bigView[0].at(3).toByteArray(), jpeg);
    QVERIFY(!fixture->main.SittingPlanIntake);
    QVERIFY(pc2.lines.empty());

    live.area().seats()[0]->run(SeatCommand::Snapshot);
    live.deactivated(); // the window lost the activation: later pictures go elsewhere
    QVERIFY(!fixture->main.SittingPlanIntake);
}

void SeatPlansTest::vncAndMessageGoOnlyToSignedInPcs()
{
    test::seed::signedIn(fixture->db(), {Pc1, {}, QStringLiteral("Raum 1"), QStringLiteral("R1"), Pc1Address, {}});
    writeRoom(RoomA, {seat("PC1", 20, "R1", Pc1), seat("PC2", 120, "R2", Pc2)});
    TActiveSittingsLogic live(fixture->main);
    live.PrepareView();
    QSignalSpy vnc(&live, &TActiveSittingsLogic::vncRequested);
    QSignalSpy message(&fixture->main, &TMainObject::clientMessageRequested);
    for (Seat* seat : live.area().seats()) {
        seat->run(SeatCommand::Vnc);
        seat->run(SeatCommand::Message);
    }
    QCOMPARE(vnc.size(), 1);
    QCOMPARE(vnc[0].at(0).toString(), Pc1Address);
    QCOMPARE(vnc[0].at(1).toString(), QStringLiteral("R1"));
    QCOMPARE(vnc[0].at(2).toString(), QStringLiteral("Raum 1"));
    QCOMPARE(message.size(), 1);
    QCOMPARE(message[0].at(0).toString(), Pc1);
    QCOMPARE(message[0].at(1).toString(), QStringLiteral("Raum 1 / R1"));
}

void SeatPlansTest::runningApplicationsAreThoseOfTheSeatsPc()
{
    test::seed::signedIn(fixture->db(), {Pc1, {}, QStringLiteral("Raum 1"), QStringLiteral("R1"), Pc1Address, {}});
    writeRoom(RoomA, {seat("PC1", 20, "R1", Pc1)});
    TActiveSittingsLogic live(fixture->main);
    live.PrepareView();
    QSignalSpy asked(&fixture->main, &TMainObject::runningAppsRequested);
    live.area().seats()[0]->run(SeatCommand::Collect); // captioned "Laufende Anwendungen" here
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].at(0).toString(), Pc1Address);
    QCOMPARE(asked[0].at(1).toString(), QStringLiteral("Raum 1"));
    QCOMPARE(asked[0].at(2).toString(), QStringLiteral("Raum 1 / R1"));
}

QTEST_GUILESS_MAIN(SeatPlansTest)
#include "SeatPlansTest.moc"
