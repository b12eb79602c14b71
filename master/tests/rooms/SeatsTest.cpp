// Seats and room files without windows or a database: the seat's setters, lamp and menu rules,
// its layout per direction, selection and names on an area, and the ".rom" files written and
// read back (directions, colours, empty fields, umlauts), damaged files refused whole, and the
// three ways seats are made from rows.
#include "master/core/rooms/PlanFiles.h"
#include "master/core/rooms/SeatArea.h"
#include "master/core/rooms/SeatPlacement.h"
#include "master/core/rooms/SeatRows.h"

#include "common/TreeListStream.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace varnel;
using namespace varnel::master::rooms;

namespace {

const QString PcIdent = QStringLiteral("{8A5B2C1D-0E3F-4A6B-9C7D-1E2F3A4B5C6D}");

SeatRow row(const QString& sign, int direction, const QString& pcIdent = {})
{
    return {sign, 20, 40, direction, 16762566, 255, 8388608, pcIdent.isEmpty() ? QString() : QStringLiteral("R1-07"),
        pcIdent, QString(), QString()};
}

TreeList fileTree(const QString& path)
{
    TreeList tree;
    TreeListStream::loadFromFile(tree, QFile::encodeName(path).toStdString());
    return tree;
}

} // namespace

class SeatsTest : public QObject {
    Q_OBJECT

private slots:
    void newSeatShowsNoNamesAndNoComma();
    void directionsGiveTheirLayout_data();
    void directionsGiveTheirLayout();
    void unknownDirectionOnlyStoresTheCode();
    void lampFollowsTheSetterCalledLast();
    void editableSwitchesTheMenuHalves();
    void clearCommandsEmptyTheirFields();
    void dropsTakePcOrPupilRowsOnly();
    void aPupilSitsOnOneSeatAndATakenSeatRefusesAnother();
    void aSeatMovedOntoAnotherGoesToTheNearestFreePlace_data();
    void aSeatMovedOntoAnotherGoesToTheNearestFreePlace();
    void doubleClickSelectsOnlyInEditMode();
    void newNamesStayUniqueAfterADelete();
    void shiftMovesEverySeat();

    void fileRoundTripKeepsEverySeat();
    void fileUsesItsOwnDirectionCode_data();
    void fileUsesItsOwnDirectionCode();
    void damagedFilesLoadNothing_data();
    void damagedFilesLoadNothing();
    void missingFileSaysWhich();
    void variantsSetEditAndMenus();
    void planFileNamesComeOnlyFromIdents_data();
    void planFileNamesComeOnlyFromIdents();
};

void SeatsTest::newSeatShowsNoNamesAndNoComma()
{
    SeatArea area;
    Seat* seat = area.createSeat();
    QCOMPARE(seat->pupilLabel(), QString());
    QCOMPARE(seat->pcLabel(), QString());
    QCOMPARE(seat->lampColour(), colours::Grey);
    QCOMPARE(seat->background(), colours::LightGreen);
    QCOMPARE(seat->labelColour(), colours::Navy);
    QCOMPARE(seat->width(), 120);
    QCOMPARE(seat->height(), 42);
    QCOMPARE(seat->geometry().pictureName, QStringLiteral("Links"));
    QCOMPARE(seat->checkedDirection(), -1);
    QCOMPARE(seat->SeatColor(), 0);
    seat->setFirstName(QStringLiteral("Meier"));
    seat->setLastName(QStringLiteral("Anna"));
    QCOMPARE(seat->pupilLabel(), QStringLiteral("Meier, Anna"));
}

void SeatsTest::directionsGiveTheirLayout_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("picture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("label1");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QPoint>("label2");
    QTest::addColumn<QPoint>("lamp1");
    QTest::addColumn<QPoint>("lamp2");
    using A = LabelAlignment;
    QTest::newRow("left") << 0 << QSize(120, 42) << QPoint(1, 1) << "Links" << QPoint(44, 6) << int(A::Left)
                          << QPoint(44, 22) << QPoint(25, 8) << QPoint(25, 22);
    QTest::newRow("up") << 1 << QSize(80, 70) << QPoint(20, 1) << "Oben" << QPoint(2, 42) << int(A::Centre)
                        << QPoint(2, 54) << QPoint(25, 25) << QPoint(41, 25);
    QTest::newRow("right") << 2 << QSize(120, 42) << QPoint(79, 1) << "Rechts" << QPoint(2, 6) << int(A::Right)
                           << QPoint(2, 22) << QPoint(82, 8) << QPoint(82, 22);
    QTest::newRow("down") << 3 << QSize(80, 70) << QPoint(20, 29) << "Unten" << QPoint(2, 2) << int(A::Centre)
                          << QPoint(2, 16) << QPoint(25, 34) << QPoint(41, 34);
}

void SeatsTest::directionsGiveTheirLayout()
{
    QFETCH(int, code);
    SeatArea area;
    Seat* seat = area.createSeat();
    seat->moveTo(100, 60);
    seat->SetDirection(quint8(code));
    const SeatGeometry& shape = seat->geometry();
    QTEST(shape.size, "size");
    QTEST(shape.picture, "picture");
    QTEST(shape.pictureName, "name");
    QTEST(shape.pcLabel, "label1");
    QTEST(int(shape.pcLabelAlignment), "alignment");
    QTEST(shape.pupilLabel, "label2");
    QTEST(shape.stateLamp, "lamp1");
    QTEST(shape.otherLamp, "lamp2");
    QCOMPARE(seat->checkedDirection(), code);
    QCOMPARE(QPoint(seat->left(), seat->top()), QPoint(100, 60)); // turning keeps the top-left corner
}

void SeatsTest::unknownDirectionOnlyStoresTheCode()
{
    SeatArea area;
    Seat* seat = area.createSeat();
    seat->SetDirection(1);
    seat->SetDirection(7);
    QCOMPARE(seat->Direction(), quint8(7));
    QCOMPARE(seat->checkedDirection(), -1);
    QCOMPARE(seat->geometry().pictureName, QStringLiteral("Oben"));
}

void SeatsTest::lampFollowsTheSetterCalledLast()
{
    SeatArea area;
    Seat* seat = area.createSeat();
    seat->setHasPC(true);
    QCOMPARE(seat->lampColour(), colours::Red);
    seat->setOnline(true);
    QCOMPARE(seat->lampColour(), colours::Yellow);
    seat->setHasPC(true); // red even while online
    QCOMPARE(seat->lampColour(), colours::Red);
    seat->setOnline(false);
    QCOMPARE(seat->lampColour(), colours::Red);
    seat->setHasPC(false);
    seat->setOnline(false);
    QCOMPARE(seat->lampColour(), colours::Grey);
}

void SeatsTest::editableSwitchesTheMenuHalves()
{
    SeatArea area;
    Seat* seat = area.createSeat();
    const SeatMenuItem editItems[] = {SeatMenuItem::Delete, SeatMenuItem::Direction, SeatMenuItem::Colours};
    const SeatMenuItem actionItems[] = {
        SeatMenuItem::Snapshot, SeatMenuItem::Vnc, SeatMenuItem::Message, SeatMenuItem::Collect};
    for (SeatMenuItem item : editItems)
        QVERIFY(seat->menuItem(item).enabled); // all enabled at creation
    for (bool editable : {true, false}) {
        seat->SetEditable(editable);
        for (SeatMenuItem item : editItems)
            QCOMPARE(seat->menuItem(item).enabled, editable);
        for (SeatMenuItem item : actionItems)
            QCOMPARE(seat->menuItem(item).enabled, !editable);
    }
    QSignalSpy snapshots(seat, &Seat::snapshotRequested);
    QSignalSpy collects(seat, &Seat::collectRequested);
    seat->run(SeatCommand::Snapshot);
    seat->run(SeatCommand::Collect);
    QCOMPARE(snapshots.size(), 1);
    QCOMPARE(snapshots.at(0).at(0).value<Seat*>(), seat);
    QCOMPARE(collects.size(), 1);
    seat->run(SeatCommand::Vnc); // nobody listens: nothing happens
}

void SeatsTest::clearCommandsEmptyTheirFields()
{
    SeatArea area;
    auto seated = [&area] {
        Seat* seat = area.createSeat();
        seat->takeDrop(QStringLiteral("PC"), {QStringLiteral("Raum 1"), QStringLiteral("R1-07"), PcIdent});
        seat->takeDrop(QStringLiteral("User"), {QStringLiteral("Meier"), QStringLiteral("Anna"), PcIdent});
        seat->OnlineIP = QStringLiteral("127.0.0.9");
        seat->setOnline(true);
        area.place(seat);
        return seat;
    };
    Seat* pcCleared = seated();
    pcCleared->run(SeatCommand::ClearPC);
    QCOMPARE(pcCleared->lampColour(), colours::Grey); // also while the PC is signed in
    QVERIFY(pcCleared->PCIdent.isEmpty() && pcCleared->OnlineIP.isEmpty() && pcCleared->PCName().isEmpty());
    QVERIFY(!pcCleared->HasPC());
    QCOMPARE(pcCleared->pupilLabel(), QStringLiteral("Meier, Anna"));

    Seat* userCleared = seated();
    userCleared->run(SeatCommand::ClearUser);
    QCOMPARE(userCleared->pupilLabel(), QString());
    QCOMPARE(userCleared->PCName(), QStringLiteral("R1-07"));

    Seat* allCleared = seated();
    allCleared->run(SeatCommand::ClearAssignment);
    QCOMPARE(allCleared->pupilLabel(), QString());
    QVERIFY(allCleared->PCIdent.isEmpty() && !allCleared->HasPC());

    QSignalSpy removed(&area, &SeatArea::seatRemoved);
    allCleared->run(SeatCommand::DeleteSeat);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(area.seats().size(), std::size_t(2));
}

void SeatsTest::dropsTakePcOrPupilRowsOnly()
{
    SeatArea area;
    Seat* seat = area.createSeat();
    QVERIFY(seat->takeDrop(QStringLiteral("PC"), {QStringLiteral("Raum 1"), QStringLiteral("R1-07"), PcIdent}));
    QCOMPARE(seat->PCName(), QStringLiteral("R1-07"));
    QCOMPARE(seat->PCIdent, PcIdent);
    QCOMPARE(seat->lampColour(), colours::Red);
    QVERIFY(seat->takeDrop(QStringLiteral("User"), {QStringLiteral("Meier"), QStringLiteral("Anna"), QString()}));
    QCOMPARE(seat->PCName(), QStringLiteral("R1-07")); // a pupil keeps the PC
    QCOMPARE(seat->pupilLabel(), QStringLiteral("Meier, Anna"));
    QVERIFY(seat->takeDrop(QStringLiteral("PC"), {QStringLiteral("Raum 2"), QStringLiteral("R2-01"), PcIdent}));
    QCOMPARE(seat->pupilLabel(), QStringLiteral("Meier, Anna")); // a PC keeps the pupil
    QVERIFY(!seat->takeDrop(QStringLiteral("Lessons"), {QStringLiteral("x"), QStringLiteral("y")}));
    QVERIFY(!seat->takeDrop(QStringLiteral("PC"), {}));
    QCOMPARE(seat->PCName(), QStringLiteral("R2-01"));
}

void SeatsTest::doubleClickSelectsOnlyInEditMode()
{
    SeatArea area;
    std::vector<Seat*> seats;
    for (int i = 0; i < 3; ++i) {
        Seat* seat = area.createSeat();
        seat->setSeatColor(1000 + i);
        seat->SelColor = 255;
        seat->SetEditable(i != 2);
        seat->Selected = true; // as the room editor makes new seats
        area.place(seat);
        seats.push_back(seat);
    }
    area.selectSeat(seats[2]); // not editable: nothing changes
    QVERIFY(seats[0]->Selected && seats[1]->Selected && seats[2]->Selected);
    area.selectSeat(seats[1]);
    QVERIFY(!seats[0]->Selected && seats[1]->Selected && !seats[2]->Selected);
    QCOMPARE(seats[1]->background(), 255);
    QVERIFY(seats[1]->showsHand());
    QCOMPARE(seats[0]->background(), 1000);
    QCOMPARE(area.firstSelected(), seats[1]);
}

void SeatsTest::newNamesStayUniqueAfterADelete()
{
    SeatArea area;
    std::vector<Seat*> seats;
    for (int i = 0; i < 3; ++i) {
        Seat* seat = area.createSeat();
        seat->setName(area.newSeatName());
        area.place(seat);
        seats.push_back(seat);
    }
    QCOMPARE(seats[2]->name(), QStringLiteral("PC3"));
    area.removeSeat(seats[0]);
    // Counting would give "PC3" again; the new seat takes the next free number.
    QCOMPARE(area.newSeatName(), QStringLiteral("PC4"));
    area.removeSeat(seats[2]);
    QCOMPARE(area.newSeatName(), QStringLiteral("PC3"));
}

// "Sitzpläne": dropping a pupil who sits elsewhere moves the pupil, and a seat another pupil has
// takes nobody until the teacher frees it.
void SeatsTest::aPupilSitsOnOneSeatAndATakenSeatRefusesAnother()
{
    SeatArea area;
    Seat* first = area.createSeat();
    Seat* second = area.createSeat();
    area.place(first);
    area.place(second);
    const QStringList anna{QStringLiteral("Meier"), QStringLiteral("Anna"), QString()};
    const QStringList ben{QStringLiteral("Kraus"), QStringLiteral("Ben"), QString()};
    QVERIFY(first->takeDrop(QStringLiteral("User"), anna));
    QVERIFY(second->takeDrop(QStringLiteral("User"), anna));
    QCOMPARE(first->pupilLabel(), QString());
    QCOMPARE(second->pupilLabel(), QStringLiteral("Meier, Anna"));
    QVERIFY(second->takeDrop(QStringLiteral("User"), anna)); // onto the own seat: stays
    QCOMPARE(second->pupilLabel(), QStringLiteral("Meier, Anna"));

    QVERIFY(!second->takeDrop(QStringLiteral("User"), ben));
    QCOMPARE(second->pupilLabel(), QStringLiteral("Meier, Anna"));
    QVERIFY(first->takeDrop(QStringLiteral("User"), ben));
    second->run(SeatCommand::ClearUser);
    QVERIFY(second->takeDrop(QStringLiteral("User"), ben));
    QCOMPARE(first->pupilLabel(), QString());
    QCOMPARE(second->pupilLabel(), QStringLiteral("Kraus, Ben"));
}

void SeatsTest::aSeatMovedOntoAnotherGoesToTheNearestFreePlace_data()
{
    // Two down-facing seats (80 x 70) at (20, 20) and (100, 20); the second one is moved.
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("a free place") << QPoint(300, 200) << QPoint(300, 200);
    QTest::newRow("onto the other seat") << QPoint(20, 20) << QPoint(20, 90);
    QTest::newRow("half onto it, from the right") << QPoint(70, 25) << QPoint(100, 25);
    QTest::newRow("touching it") << QPoint(100, 20) << QPoint(100, 20);
}

// Moving an empty seat onto a PC's seat in the room editor hid that PC: the moved seat goes to the
// nearest place where it covers no seat, so every seat keeps its place.
void SeatsTest::aSeatMovedOntoAnotherGoesToTheNearestFreePlace()
{
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, placed);
    SeatArea area;
    for (int i = 0; i < 2; ++i) {
        Seat* seat = area.createSeat();
        seat->SetDirection(3);
        seat->moveTo(20 + 80 * i, 20);
        area.place(seat);
    }
    area.seats()[0]->takeDrop(QStringLiteral("PC"), {QStringLiteral("Raum 1"), QStringLiteral("R1-07"), PcIdent});
    area.dropSeatAt(area.seats()[1], wanted);
    QCOMPARE(QPoint(area.seats()[1]->left(), area.seats()[1]->top()), placed);
    QCOMPARE(QPoint(area.seats()[0]->left(), area.seats()[0]->top()), QPoint(20, 20));
    const QRect moved = SeatPlacement::rectOf(*area.seats()[1]);
    QVERIFY(!moved.intersects(SeatPlacement::rectOf(*area.seats()[0])));
}

void SeatsTest::shiftMovesEverySeat()
{
    SeatArea area;
    for (int i = 0; i < 2; ++i) {
        Seat* seat = area.createSeat();
        seat->moveTo(i * 100, 1);
        area.place(seat);
    }
    area.shiftAll(0, -2);
    QCOMPARE(QPoint(area.seats()[0]->left(), area.seats()[0]->top()), QPoint(0, -1)); // no bound
    QCOMPARE(QPoint(area.seats()[1]->left(), area.seats()[1]->top()), QPoint(100, -1));
}

void SeatsTest::fileRoundTripKeepsEverySeat()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("room.rom"));
    SeatArea area;
    std::vector<SeatRow> rows = {row(QStringLiteral("PC1"), 0, PcIdent), row(QStringLiteral("PC2"), 3),
        {QStringLiteral("PC3"), -5, 700, 2, -16777201, 0, 0x00FFFFFF, QStringLiteral("Ä-Raum"), QString(),
            QStringLiteral("Müller"), QStringLiteral("Jörg")}};
    rows[1].left = 200; // beside PC1: a seat on top of another would be shown moved
    CreateSeatsFromRows(area, rows, SeatVariant::RoomEditor);
    WriteSeatRows(area, path);

    const TreeList tree = fileTree(path);
    QCOMPARE(tree.rows.size(), std::size_t(3));
    for (const TreeNode& node : tree.rows) {
        QCOMPARE(node.values.size(), std::size_t(11));
        QVERIFY(node.children.empty());
        QCOMPARE(node.imageIndex, 0);
        QCOMPARE(node.selectedIndex, -1);
    }
    QCOMPARE(tree.rows[2].value(9), std::string("M\xFC" "ller")); // ANSI text
    QCOMPARE(tree.rows[1].value(7), std::string()); // no PC: empty name and ident
    QCOMPARE(tree.rows[1].value(8), std::string());
    QCOMPARE(tree.rows[2].value(4), std::string("-16777201"));

    const std::vector<SeatRow> back = readSeatFile(path);
    QCOMPARE(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        QVERIFY2(back[i] == rows[i], qPrintable(back[i].sign));
    SeatArea loaded;
    CreateSeatsFromRows(loaded, back, SeatVariant::RoomEditor);
    QCOMPARE(loaded.seats()[0]->lampColour(), colours::Red);
    QCOMPARE(loaded.seats()[1]->lampColour(), colours::Grey);
    QCOMPARE(loaded.seats()[2]->pupilLabel(), QStringLiteral("Müller, Jörg"));
}

void SeatsTest::fileUsesItsOwnDirectionCode_data()
{
    QTest::addColumn<int>("seatCode");
    QTest::addColumn<QString>("fileCode");
    QTest::newRow("left") << 0 << "0";
    QTest::newRow("up") << 1 << "1";
    QTest::newRow("right") << 2 << "3";
    QTest::newRow("down") << 3 << "2";
}

void SeatsTest::fileUsesItsOwnDirectionCode()
{
    QFETCH(int, seatCode);
    QFETCH(QString, fileCode);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("room.rom"));
    SeatArea area;
    CreateSeatsFromRows(area,
        {row(QStringLiteral("PC1"), seatCode), row(QStringLiteral("PC2"), seatCode), row(QStringLiteral("PC3"), seatCode)},
        SeatVariant::RoomEditor);
    WriteSeatRows(area, path);
    for (const TreeNode& node : fileTree(path).rows)
        QCOMPARE(QString::fromStdString(node.value(3)), fileCode);
    SeatArea loaded;
    CreateSeatsFromRows(loaded, readSeatFile(path), SeatVariant::RoomEditor);
    for (const Seat* seat : loaded.seats())
        QCOMPARE(int(seat->Direction()), seatCode);
}

void SeatsTest::damagedFilesLoadNothing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("says");
    QTest::newRow("letters as left edge") << 1 << "zwanzig" << "zwanzig";
    QTest::newRow("empty top") << 2 << "" << "keine Zahl";
    QTest::newRow("fraction as colour") << 4 << "1.5" << "1.5";
    QTest::newRow("name twice") << 0 << "pc1" << "mehrfach";
}

void SeatsTest::damagedFilesLoadNothing()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, says);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("room.rom"));
    TreeList tree = toTree({row(QStringLiteral("PC1"), 0), row(QStringLiteral("PC2"), 1), row(QStringLiteral("PC3"), 2)});
    tree.rows[2].setValue(std::size_t(column), value.toStdString());
    TreeListStream::saveToFile(tree, QFile::encodeName(path).toStdString());
    try {
        readSeatFile(path);
        QFAIL("a damaged file was read");
    } catch (const SeatFileError& error) {
        QVERIFY2(QString::fromStdString(error.what()).contains(says), error.what());
    }
    // Cut files and other bytes are refused the same way.
    QFile cut(path);
    QVERIFY(cut.open(QIODevice::ReadWrite));
    cut.resize(cut.size() / 2);
    cut.close();
    QVERIFY_THROWS_EXCEPTION(SeatFileError, readSeatFile(path));
}

void SeatsTest::missingFileSaysWhich()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("{00000000-0000-0000-0000-000000000001}.rom"));
    try {
        readSeatFile(path);
        QFAIL("a missing file was read");
    } catch (const SeatFileError& error) {
        QVERIFY(QString::fromStdString(error.what()).contains(path));
    }
}

void SeatsTest::variantsSetEditAndMenus()
{
    const std::vector<SeatRow> rows = {row(QStringLiteral("PC1"), 0, PcIdent)};
    SeatArea editor, planEditor, live;
    CreateSeatsFromRows(editor, rows, SeatVariant::RoomEditor);
    CreateSeatsFromRows(planEditor, rows, SeatVariant::SeatPlanEditor);
    CreateSeatsFromRows(live, rows, SeatVariant::LivePlan);

    const Seat& e = *editor.seats()[0];
    QVERIFY(e.Editable() && !e.Selected);
    QCOMPARE(e.name(), QStringLiteral("PC1"));
    QVERIFY(e.deleteSubItemEnabled(SeatCommand::DeleteSeat));
    QVERIFY(e.menuItem(SeatMenuItem::Colours).enabled);

    const Seat& p = *planEditor.seats()[0];
    QVERIFY(p.Editable());
    for (SeatCommand off : {SeatCommand::DeleteSeat, SeatCommand::ClearAssignment, SeatCommand::ClearPC})
        QVERIFY(!p.deleteSubItemEnabled(off));
    QVERIFY(p.deleteSubItemEnabled(SeatCommand::ClearUser));
    QVERIFY(p.menuItem(SeatMenuItem::Delete).enabled);
    QVERIFY(!p.menuItem(SeatMenuItem::Direction).enabled && !p.menuItem(SeatMenuItem::Colours).enabled);

    const Seat& l = *live.seats()[0];
    QVERIFY(!l.Editable());
    for (SeatMenuItem hidden : {SeatMenuItem::Delete, SeatMenuItem::Direction, SeatMenuItem::Colours})
        QVERIFY(!l.menuItem(hidden).visible);
    QCOMPARE(l.collectCaption, QStringLiteral("Laufende Anwendungen"));
    QVERIFY(l.menuItem(SeatMenuItem::Snapshot).enabled);
}

void SeatsTest::planFileNamesComeOnlyFromIdents_data()
{
    QTest::addColumn<QString>("ident");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ident") << "{8A5B2C1D-0E3F-4A6B-9C7D-1E2F3A4B5C6D}" << true;
    QTest::newRow("ident with blanks") << "{8A5B2C1D-0E3F-4A6B-9C7D-1E2F3A4B5C6D}  " << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent folder") << "../../etc/passwd" << false;
    QTest::newRow("absolute") << "/tmp/x" << false;
    QTest::newRow("lower case") << "{8a5b2c1d-0e3f-4a6b-9c7d-1e2f3a4b5c6d}" << false;
}

void SeatsTest::planFileNamesComeOnlyFromIdents()
{
    QFETCH(QString, ident);
    QFETCH(bool, accepted);
    const QString path = planFilePath(QStringLiteral("/data/"), ident);
    QCOMPARE(!path.isEmpty(), accepted);
    if (accepted)
        QCOMPARE(path, QStringLiteral("/data/") + ident.trimmed() + QStringLiteral(".rom"));
}

QTEST_GUILESS_MAIN(SeatsTest)
#include "SeatsTest.moc"
