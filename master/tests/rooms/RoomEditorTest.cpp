// The room editor and the room list without windows, on SQLite and on PostgreSQL: what a save
// writes (the ROOMS row, the ".rom" file, the questions and messages), the editor's commands for
// seats, rows of seats, directions and shifts, loading a room (also a damaged or wrongly named
// file), and the list's refresh and delete.
#include "master/core/admin/TZEMADODBGridLogic.h"
#include "master/core/db/Rooms.h"
#include "master/core/rooms/SeatRows.h"
#include "master/core/rooms/TRoomAreasLogic.h"
#include "master/core/rooms/TRoomEditLogic.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"

#include "common/Ident.h"
#include "common/TreeListStream.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::rooms;
using varnel::master::test::MasterFixture;

namespace {

const QString RoomA = QStringLiteral("{11111111-1111-4111-8111-111111111111}");
const QString RoomB = QStringLiteral("{22222222-2222-4222-8222-222222222222}");
const QString ClassA = QStringLiteral("{33333333-3333-4333-8333-333333333333}");

QPoint at(const Seat* seat)
{
    return {seat->left(), seat->top()};
}

} // namespace

class RoomEditorTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }

    void newRoomWithThreeDownSeatsIsStored();
    void unchangedOrDeclinedSavesWriteNothing();
    void saveThatWroteNothingStaysInModeOne();
    void emptyNameIsRefused();
    void renameKeepsTheFile();
    void newRoomAfterEditingCopiesTheLayout();
    void rowsOfSeatsLieOnTheirSpacing_data();
    void rowsOfSeatsLieOnTheirSpacing();
    void deleteSelectedTakesTheFirstSelected();
    void deleteAllAsksFirst();
    void shiftsMoveEverySeatAndMarkChanged();
    void pcListIsOrderedByRoomThenName();
    void damagedRoomFileIsReportedAndGivesNoSeats();
    void roomRowWithABadFileIdentIsRefused();
    void roomListRefreshesAndDeletes();

private:
    QString roomFile(const QString& ident) const { return fixture->main.DataDir + ident + QStringLiteral(".rom"); }
    std::unique_ptr<MasterFixture> fixture;
};

void RoomEditorTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    fixture->useDataFolder();
}

void RoomEditorTest::newRoomWithThreeDownSeatsIsStored()
{
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    QCOMPARE(editor.header(), QStringLiteral("Neuanlage...  "));
    QCOMPARE(editor.direction(), std::optional<int>(3)); // "nach unten" pressed at first
    editor.setName(QStringLiteral("Raum 101"));
    for (int i = 0; i < 3; ++i)
        editor.NewSeat();
    QVERIFY(editor.Close());
    QVERIFY(editor.wrote());
    QCOMPARE(fixture->prompt.questions, QStringList{QStringLiteral("Änderungen speichern?")});
    QCOMPARE(editor.mode(), 2);

    const auto rooms = db::Rooms(fixture->db()).all();
    QCOMPARE(rooms.size(), std::size_t(1));
    QCOMPARE(rooms[0].sign, QStringLiteral("Raum 101"));
    QCOMPARE(rooms[0].file, rooms[0].ident);
    QVERIFY(isIdent(rooms[0].ident.toStdString()));
    const std::vector<SeatRow> rows = readSeatFile(roomFile(rooms[0].ident));
    QCOMPARE(rows.size(), std::size_t(3));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].sign, QStringLiteral("PC%1").arg(i + 1));
        QCOMPARE(rows[i].direction, 3);
        QCOMPARE(rows[i].color, TRoomEditLogic::DefaultSeatColour);
        QCOMPARE(rows[i].selColor, TRoomEditLogic::DefaultSelColour);
        QCOMPARE(rows[i].fontColor, TRoomEditLogic::DefaultFontColour);
        // Each new seat beside the one before, where it covers none.
        QCOMPARE(QPoint(rows[i].left, rows[i].top), QPoint(20 + 80 * int(i), 20));
    }
    // Stored: nothing is left unsaved, so neither button asks again.
    QVERIFY(!editor.changed());
    QVERIFY(editor.Save());
    QVERIFY(!editor.wrote());
    QVERIFY(editor.Close());
    QCOMPARE(fixture->prompt.questions.size(), 1);
    // "Speichern" is the teacher's answer: a new seat is stored without a question.
    editor.NewSeat();
    QVERIFY(editor.Save());
    QVERIFY(editor.wrote());
    QCOMPARE(fixture->prompt.questions.size(), 1);
    QCOMPARE(readSeatFile(roomFile(rooms[0].ident)).size(), std::size_t(4));
}

void RoomEditorTest::unchangedOrDeclinedSavesWriteNothing()
{
    test::seed::room(fixture->db(), RoomA, QStringLiteral("Raum A"));
    TRoomEditLogic editor(fixture->main);
    editor.open(2, RoomA);
    editor.activate();
    QVERIFY(editor.Save()); // nothing changed: no question, nothing written
    QVERIFY(!editor.wrote());
    QVERIFY(fixture->prompt.questions.isEmpty());
    QVERIFY(!QFile::exists(roomFile(RoomA)));

    editor.NewSeat();
    fixture->prompt.answer = false; // "No"
    QVERIFY(editor.Close());
    QVERIFY(!editor.wrote());
    QVERIFY(!QFile::exists(roomFile(RoomA)));
}

void RoomEditorTest::saveThatWroteNothingStaysInModeOne()
{
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    QVERIFY(editor.Save());
    QCOMPARE(editor.mode(), 1);
    QCOMPARE(editor.header(), QStringLiteral("Neuanlage...  "));
    editor.setName(QStringLiteral("Raum 7"));
    editor.NewSeat();
    QVERIFY(editor.Save());
    QVERIFY(editor.wrote());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM ROOMS")), 1);
    QVERIFY(QFile::exists(roomFile(editor.roomIdent())));
    QVERIFY(!QFile::exists(roomFile(QString()))); // never a file without an ident
}

void RoomEditorTest::emptyNameIsRefused()
{
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    editor.NewSeat();
    editor.setName(QStringLiteral("   "));
    QVERIFY(!editor.Close());
    QCOMPARE(fixture->prompt.informations, QStringList{QStringLiteral("Die Raumbezeichnung muss angegeben werden!")});
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM ROOMS")), 0);
    QCOMPARE(QDir(fixture->main.DataDir).entryList({QStringLiteral("*.rom")}).size(), 0);
}

void RoomEditorTest::renameKeepsTheFile()
{
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    editor.setName(QStringLiteral("Alt"));
    editor.NewSeat();
    QVERIFY(editor.Close());
    const QString ident = editor.roomIdent();
    editor.closed();

    TRoomEditLogic again(fixture->main);
    again.open(2, ident);
    again.activate();
    QCOMPARE(again.name(), QStringLiteral("Alt"));
    QCOMPARE(again.area().seats().size(), std::size_t(1));
    QVERIFY(!again.changed());
    again.setName(QStringLiteral("Neu"));
    QVERIFY(again.Close());
    const auto room = db::Rooms(fixture->db()).find(ident);
    QVERIFY(room);
    QCOMPARE(room->sign, QStringLiteral("Neu"));
    QCOMPARE(room->file, ident);
    QCOMPARE(QDir(fixture->main.DataDir).entryList({QStringLiteral("*.rom")}),
        QStringList{ident + QStringLiteral(".rom")});
}

void RoomEditorTest::newRoomAfterEditingCopiesTheLayout()
{
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    editor.setName(QStringLiteral("Erster"));
    editor.NewSeat();
    editor.NewSeat();
    QVERIFY(editor.New());
    const QString first = db::Rooms(fixture->db()).all().at(0).ident;
    QCOMPARE(editor.mode(), 1);
    QCOMPARE(editor.name(), QString());
    QCOMPARE(editor.area().seats().size(), std::size_t(2)); // the seats stay
    editor.setName(QStringLiteral("Zweiter"));
    editor.NewSeat();
    QVERIFY(editor.Save());
    const auto rooms = db::Rooms(fixture->db()).all();
    QCOMPARE(rooms.size(), std::size_t(2));
    QCOMPARE(rooms[0].sign, QStringLiteral("Erster"));
    QCOMPARE(readSeatFile(roomFile(first)).size(), std::size_t(2));
    QCOMPARE(readSeatFile(roomFile(rooms[1].ident)).size(), std::size_t(3));
}

void RoomEditorTest::rowsOfSeatsLieOnTheirSpacing_data()
{
    QTest::addColumn<int>("direction"); // -1: no toggle pressed
    QTest::addColumn<QList<QPoint>>("places");
    QTest::newRow("left") << 0
                          << QList<QPoint>{{20, 20}, {160, 20}, {300, 20}, {20, 62}, {160, 62}, {300, 62}};
    QTest::newRow("right") << 2
                           << QList<QPoint>{{20, 20}, {160, 20}, {300, 20}, {20, 62}, {160, 62}, {300, 62}};
    QTest::newRow("up") << 1
                        << QList<QPoint>{{20, 20}, {100, 20}, {180, 20}, {20, 120}, {100, 120}, {180, 120}};
    // No toggle pressed: the seats keep their construction layout (facing left) and its spacing,
    // so none covers another.
    QTest::newRow("none") << -1
                          << QList<QPoint>{{20, 20}, {160, 20}, {300, 20}, {20, 62}, {160, 62}, {300, 62}};
}

void RoomEditorTest::rowsOfSeatsLieOnTheirSpacing()
{
    QFETCH(int, direction);
    QFETCH(QList<QPoint>, places);
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    editor.setDirection(direction < 0 ? std::nullopt : std::optional<int>(direction));
    editor.CreateRows(2, 3);
    QVERIFY(editor.changed());
    QList<QPoint> made;
    QStringList names;
    for (const Seat* seat : editor.area().seats()) {
        made << at(seat);
        names << seat->name();
        QCOMPARE(int(seat->Direction()), std::max(direction, 0));
        QVERIFY(seat->Selected);
    }
    QCOMPARE(made, places);
    QCOMPARE(names, QStringList({"PC1", "PC2", "PC3", "PC4", "PC5", "PC6"}));
}

void RoomEditorTest::deleteSelectedTakesTheFirstSelected()
{
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    editor.DeleteSelected(); // none: nothing happens
    QVERIFY(!editor.changed());
    Seat* first = editor.NewSeat();
    Seat* second = editor.NewSeat();
    editor.DeleteSelected();
    QCOMPARE(editor.area().seats(), std::vector<Seat*>{second});
    Q_UNUSED(first);
    editor.area().selectSeat(second);
    second->showSelected(false);
    editor.DeleteSelected();
    QCOMPARE(editor.area().seats().size(), std::size_t(1));
}

void RoomEditorTest::deleteAllAsksFirst()
{
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    editor.NewSeat();
    editor.NewSeat();
    fixture->prompt.answer = false;
    editor.DeleteAll();
    QCOMPARE(editor.area().seats().size(), std::size_t(2));
    fixture->prompt.answer = true;
    editor.DeleteAll();
    QVERIFY(editor.area().isEmpty());
    QCOMPARE(fixture->prompt.questions.last(),
        QStringLiteral("Sind Sie sicher, dass sie alle Arbeitsplätze löschen wollen?"));
}

void RoomEditorTest::shiftsMoveEverySeatAndMarkChanged()
{
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    editor.setDirection(0);
    editor.CreateRows(1, 2);
    editor.activate(); // not changed again, the seats stay
    QVERIFY(!editor.changed());
    editor.Shift(-2, 0);
    editor.Shift(0, 2);
    QVERIFY(editor.changed());
    QCOMPARE(at(editor.area().seats()[0]), QPoint(18, 22));
    QCOMPARE(at(editor.area().seats()[1]), QPoint(158, 22));
}

void RoomEditorTest::pcListIsOrderedByRoomThenName()
{
    test::seed::client(fixture->db(), QStringLiteral("{00000000-0000-4000-8000-000000000003}"), QStringLiteral("B-02"),
        QStringLiteral("Raum B"));
    test::seed::client(fixture->db(), QStringLiteral("{00000000-0000-4000-8000-000000000002}"), QStringLiteral("A-02"),
        QStringLiteral("Raum A"));
    test::seed::client(fixture->db(), QStringLiteral("{00000000-0000-4000-8000-000000000001}"), QStringLiteral("A-01"),
        QStringLiteral("Raum A"));
    TRoomEditLogic editor(fixture->main);
    editor.open(1, {});
    editor.activate();
    QStringList shown;
    for (const auto& pc : editor.pcRows())
        shown << pc.room + QLatin1Char('/') + pc.clientSign;
    QCOMPARE(shown, QStringList({"Raum A/A-01", "Raum A/A-02", "Raum B/B-02"}));
    QCOMPARE(editor.pcRows()[0].clientIdent, QStringLiteral("{00000000-0000-4000-8000-000000000001}"));
}

void RoomEditorTest::damagedRoomFileIsReportedAndGivesNoSeats()
{
    test::seed::room(fixture->db(), RoomA, QStringLiteral("Raum A"));
    TreeList tree = toTree({{QStringLiteral("PC1"), 20, 20, 0, 1, 2, 3, {}, {}, {}, {}},
        {QStringLiteral("PC2"), 20, 20, 0, 1, 2, 3, {}, {}, {}, {}}});
    tree.rows[1].setValue(2, "oben");
    TreeListStream::saveToFile(tree, QFile::encodeName(roomFile(RoomA)).toStdString());
    TRoomEditLogic editor(fixture->main);
    editor.open(2, RoomA);
    editor.activate();
    QVERIFY(editor.area().isEmpty()); // not the first seat alone, which a save would store
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("oben")));
    QCOMPARE(editor.name(), QStringLiteral("Raum A"));

    test::seed::room(fixture->db(), RoomB, QStringLiteral("Raum B")); // no file at all
    TRoomEditLogic missing(fixture->main);
    missing.open(2, RoomB);
    missing.activate();
    QVERIFY(missing.area().isEmpty());
    QCOMPARE(fixture->prompt.errors.size(), 2);
}

void RoomEditorTest::roomRowWithABadFileIdentIsRefused()
{
    const QString outside = fixture->home.filePath(QStringLiteral("outside"));
    QFile victim(outside + QStringLiteral(".rom"));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    db::Rooms(fixture->db()).insert({RoomA, QStringLiteral("Raum A"), QStringLiteral("../outside")});

    TRoomEditLogic editor(fixture->main);
    editor.open(2, RoomA);
    editor.activate();
    QVERIFY(editor.area().isEmpty());
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("../outside")));

    admin::TZEMADODBGridLogic grid;
    TRoomAreasLogic list(fixture->main, grid);
    const int row = list.RefreshRooms({});
    QVERIFY(list.Delete(row));
    QVERIFY(QFile::exists(outside + QStringLiteral(".rom"))); // the file outside stays
    QCOMPARE(fixture->prompt.errors.size(), 2);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM ROOMS")), 0);
}

void RoomEditorTest::roomListRefreshesAndDeletes()
{
    test::seed::room(fixture->db(), RoomB, QStringLiteral("Zimmer"));
    test::seed::room(fixture->db(), RoomA, QStringLiteral("Aula"));
    test::seed::seatPlan(fixture->db(), RoomB, ClassA);
    QFile file(roomFile(RoomB));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    admin::TZEMADODBGridLogic grid;
    TRoomAreasLogic list(fixture->main, grid);
    const int first = list.RefreshRooms({});
    QCOMPARE(first, grid.model().dataRows().front());
    QStringList captions;
    for (const admin::GridColumn& column : grid.layout().columns)
        captions << column.Caption;
    QCOMPARE(captions, QStringList{QStringLiteral("Raum")}); // the shipped layout hides the idents
    QCOMPARE(list.identOf(grid.model().dataRows()[0]), RoomA); // ordered by name
    const int zimmer = list.RefreshRooms(RoomB);
    QCOMPARE(list.identOf(zimmer), RoomB);

    QSignalSpy editorAsked(&list, &TRoomAreasLogic::roomEditorRequested);
    list.EditOrNew(zimmer);
    list.EditOrNew(-1);
    list.New();
    QCOMPARE(editorAsked.size(), 3);
    QCOMPARE(editorAsked[0].at(0).toInt(), 2);
    QCOMPARE(editorAsked[0].at(1).toString(), RoomB);
    QCOMPARE(editorAsked[1].at(0).toInt(), 1);

    fixture->prompt.answer = false;
    QVERIFY(!list.Delete(zimmer));
    QVERIFY(QFile::exists(roomFile(RoomB)));
    fixture->prompt.answer = true;
    QVERIFY(list.Delete(zimmer));
    QCOMPARE(fixture->prompt.questions.last(), QStringLiteral("Wollen Sie die Raumaufteilung wirklich löschen?"));
    QVERIFY(!QFile::exists(roomFile(RoomB)));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM ROOMS")), 1);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM SITTINGPLAN")), 1); // plans stay
    QVERIFY(!list.Delete(-1));
}

QTEST_GUILESS_MAIN(RoomEditorTest)
#include "RoomEditorTest.moc"
