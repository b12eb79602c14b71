// The seat panel and the room windows offscreen: the panel's parts per direction, its lamp and
// labels, its popup menu in every variant, the colour dialog, drops from the PC and pupil trees,
// selection by double click and moving with the mouse; the room editor's buttons and the room
// list over a real database.
#include "master/core/db/Rooms.h"
#include "master/core/rooms/SeatRows.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/ShownToolTip.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "master/ui/rooms/SeatAreaWidget.h"
#include "master/ui/rooms/SeatLook.h"
#include "master/ui/rooms/TActiveSittingsDlg.h"
#include "master/ui/rooms/TClassDeleteDlg.h"
#include "master/ui/rooms/TClassEditDlg.h"
#include "master/ui/rooms/TClassSittingsDlg.h"
#include "master/ui/rooms/TClassesGrridDlg.h"
#include "master/ui/rooms/TRoomAreasDlg.h"
#include "master/ui/rooms/TRoomEditDlg.h"
#include "master/ui/rooms/TZEMTablePanel.h"

#include "platform/testing/RecordingProgramStarter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSignalSpy>
#include <QColorDialog>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::rooms;
using varnel::master::test::MasterFixture;
using varnel::master::test::shownText;

namespace {

const QString PcIdent = QStringLiteral("{8A5B2C1D-0E3F-4A6B-9C7D-1E2F3A4B5C6D}");

Colour lampOf(TZEMTablePanel& panel)
{
    return fromQColor(panel.stateLamp()->grab().toImage().pixelColor(6, 6));
}

QStringList captions(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class RoomWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void panelPlacesItsPartsByDirection_data();
    void panelPlacesItsPartsByDirection();
    void panelShowsLampLabelsAndColours();
    void menuFollowsTheVariant();
    void menuCommandsReachTheSeat();
    void colourDialogKeepsTheLastChoice();
    void dropsFromTreesByTheirName();
    void doubleClickSelectsAndMouseMovesSelectedSeat();
    void longNamesWidenTheSeatInsteadOfBeingCut_data();
    void longNamesWidenTheSeatInsteadOfBeingCut();
    void seatsBeyondTheStandardAreaCanBeScrolledTo();
    void newSeatsAndRowsCoverNoSeat();
    void livePlanLaysStoredSeatsApartWithoutWritingTheFile();

    void roomEditorMakesSeatsAndListsPcs();
    void roomListOpensTheEditorAndRefreshes();
    void classListAddsAClassThroughItsEditor();
    void classDeleteDialogOffersOnlyDeletingForTheLastClass();
    void seatPlanEditorListsPupilsToDrop();
    void livePlanStaysOnTopAndHoldsNoSeatsWhileHidden();
};

void RoomWidgetsTest::panelPlacesItsPartsByDirection_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QPoint>("picture");
    QTest::addColumn<QPoint>("label1");
    QTest::addColumn<QPoint>("lamp2");
    QTest::newRow("left") << 0 << QRect(60, 40, 120, 42) << QPoint(1, 1) << QPoint(44, 6) << QPoint(25, 22);
    QTest::newRow("up") << 1 << QRect(60, 40, 80, 70) << QPoint(20, 1) << QPoint(2, 42) << QPoint(41, 25);
    QTest::newRow("right") << 2 << QRect(60, 40, 120, 42) << QPoint(79, 1) << QPoint(2, 6) << QPoint(82, 22);
    QTest::newRow("down") << 3 << QRect(60, 40, 80, 70) << QPoint(20, 29) << QPoint(2, 2) << QPoint(41, 34);
}

void RoomWidgetsTest::panelPlacesItsPartsByDirection()
{
    QFETCH(int, code);
    SeatArea area;
    SeatAreaWidget widget(area);
    Seat* seat = area.createSeat();
    seat->moveTo(60, 40);
    area.place(seat);
    seat->SetDirection(quint8(code));
    TZEMTablePanel* panel = widget.panelOf(seat);
    QVERIFY(panel);
    QTEST(panel->geometry(), "panel");
    QTEST(panel->pictureBox()->pos(), "picture");
    QCOMPARE(panel->pictureBox()->size(), QSize(40, 50));
    QVERIFY(!panel->pictureBox()->pixmap().isNull());
    QCOMPARE(panel->pictureBox()->pixmap().size(), QSize(40, 40));
    QTEST(panel->pcLabel()->pos(), "label1");
    QCOMPARE(panel->pcLabel()->size(), QSize(74, 17));
    QTEST(panel->otherLamp()->pos(), "lamp2");
    QCOMPARE(panel->stateLamp()->size(), QSize(12, 12));
    const Qt::Alignment expected = code == 0 ? Qt::AlignLeft : code == 2 ? Qt::AlignRight : Qt::AlignHCenter;
    QCOMPARE(panel->pcLabel()->alignment() & Qt::AlignHorizontal_Mask, expected);
    QCOMPARE(panel->pupilLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

void RoomWidgetsTest::panelShowsLampLabelsAndColours()
{
    SeatArea area;
    SeatAreaWidget widget(area);
    Seat* seat = area.createSeat();
    area.place(seat);
    TZEMTablePanel& panel = *widget.panelOf(seat);
    QCOMPARE(panel.pupilLabel()->text(), QString()); // no names: no stray comma
    seat->setFirstName(QStringLiteral("anna")); // a signed-in user where the plan puts nobody
    QCOMPARE(panel.pupilLabel()->text(), QStringLiteral("anna"));
    seat->setFirstName(QString());
    QCOMPARE(panel.palette().color(QPalette::Window), toQColor(colours::LightGreen));
    QCOMPARE(lampOf(panel), colours::Grey);
    seat->setHasPC(true);
    QCOMPARE(lampOf(panel), colours::Red);
    seat->setOnline(true);
    QCOMPARE(lampOf(panel), colours::Yellow);
    seat->setPCName(QStringLiteral("R1-07"));
    seat->setFontColor(0x0000FF);
    seat->setSeatColor(0x00FF00);
    QCOMPARE(panel.pcLabel()->text(), QStringLiteral("R1-07"));
    QCOMPARE(panel.pcLabel()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(panel.palette().color(QPalette::Window), QColor(0, 255, 0));
    QCOMPARE(fromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);

    // A PC registered under a name that looks like markup: its name, never a big red title, on
    // the label and in the tooltips.
    const QString markup = QStringLiteral("<h1><font color=red>PC01</font></h1>");
    seat->setPCName(markup);
    seat->setFirstName(QStringLiteral("<b>Anna</b>"));
    QCOMPARE(panel.pcLabel()->text(), markup);
    QCOMPARE(shownText(panel.pcLabel()->toolTip()), markup);
    QCOMPARE(shownText(panel.pupilLabel()->toolTip()), QStringLiteral("<b>Anna</b>"));
}

void RoomWidgetsTest::menuFollowsTheVariant()
{
    const std::vector<SeatRow> rows = {{QStringLiteral("PC1"), 0, 0, 3, 1, 2, 3, {}, PcIdent, {}, {}}};
    SeatArea editorArea, planArea, liveArea;
    SeatAreaWidget editor(editorArea), plan(planArea), live(liveArea);
    CreateSeatsFromRows(editorArea, rows, SeatVariant::RoomEditor);
    CreateSeatsFromRows(planArea, rows, SeatVariant::SeatPlanEditor);
    CreateSeatsFromRows(liveArea, rows, SeatVariant::LivePlan);

    QMenu* menu = editor.panelOf(editorArea.seats()[0])->popupMenu();
    QCOMPARE(captions(menu),
        QStringList({"Löschen", "Blickrichtung", "Farben", "-", "Bildschirm Schnappschuss", "VNC Steuerung",
            "Mitteilung", "-", "Aufgabe einsammeln"}));
    QCOMPARE(captions(menu->actions()[0]->menu()),
        QStringList({"Platz löschen", "Zuordnung löschen", "PC Bezeichnung löschen", "Benutzer löschen"}));
    QCOMPARE(captions(menu->actions()[1]->menu()), QStringList({"Nach links", "Nach oben", "Nach rechts", "Nach unten"}));
    QCOMPARE(captions(menu->actions()[2]->menu()), QStringList({"Schrift", "Hintergrund", "Selektiert"}));
    QVERIFY(menu->actions()[1]->menu()->actions()[3]->isChecked()); // down
    QVERIFY(!menu->actions()[1]->menu()->actions()[0]->isChecked());
    QVERIFY(menu->actions()[0]->isEnabled() && !menu->actions()[4]->isEnabled() && !menu->actions()[8]->isEnabled());

    menu = plan.panelOf(planArea.seats()[0])->popupMenu();
    QVERIFY(menu->actions()[0]->isEnabled());
    QVERIFY(!menu->actions()[1]->isEnabled() && !menu->actions()[2]->isEnabled());
    const QList<QAction*> deleting = menu->actions()[0]->menu()->actions();
    QCOMPARE(deleting[0]->isEnabled() || deleting[1]->isEnabled() || deleting[2]->isEnabled(), false);
    QVERIFY(deleting[3]->isEnabled());

    menu = live.panelOf(liveArea.seats()[0])->popupMenu();
    for (int hidden : {0, 1, 2})
        QVERIFY(!menu->actions()[hidden]->isVisible());
    QCOMPARE(menu->actions()[8]->text(), QStringLiteral("Laufende Anwendungen"));
    for (int action : {4, 5, 6, 8})
        QVERIFY(menu->actions()[action]->isEnabled());
}

void RoomWidgetsTest::menuCommandsReachTheSeat()
{
    SeatArea area;
    SeatAreaWidget widget(area);
    CreateSeatsFromRows(area, {{QStringLiteral("PC1"), 0, 0, 0, 1, 2, 3, QStringLiteral("R1"), PcIdent, {}, {}}},
        SeatVariant::LivePlan);
    Seat* seat = area.seats()[0];
    TZEMTablePanel* panel = widget.panelOf(seat);
    QSignalSpy snapshots(seat, &Seat::snapshotRequested);
    QSignalSpy runningApps(seat, &Seat::collectRequested);
    panel->popupMenu();
    panel->action(SeatCommand::Snapshot)->trigger();
    panel->action(SeatCommand::Collect)->trigger();
    QCOMPARE(snapshots.size(), 1);
    QCOMPARE(runningApps.size(), 1);

    panel->action(SeatCommand::FaceUp)->trigger();
    QCOMPARE(panel->size(), QSize(80, 70));
    QPointer<TZEMTablePanel> gone(panel);
    panel->action(SeatCommand::DeleteSeat)->trigger();
    QVERIFY(area.isEmpty());
    QTRY_VERIFY(!gone);
}

void RoomWidgetsTest::colourDialogKeepsTheLastChoice()
{
    SeatArea area;
    SeatAreaWidget widget(area);
    Seat* seat = area.createSeat();
    seat->SetEditable(true);
    area.place(seat);
    TZEMTablePanel* panel = widget.panelOf(seat);
    QMenu* colouring = panel->popupMenu()->actions()[2]->menu();
    colouring->actions()[1]->trigger(); // "Hintergrund"
    QColorDialog* dialog = panel->colourDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->currentColor(), QColor(Qt::black)); // black the first time
    dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));
    dialog->accept();
    QCOMPARE(seat->SeatColor(), 0x302010);
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    colouring->actions()[2]->trigger(); // "Selektiert"
    QCOMPARE(dialog->currentColor(), QColor(0x10, 0x20, 0x30));
    dialog->setCurrentColor(QColor(Qt::red));
    dialog->accept();
    QCOMPARE(seat->SelColor, 0x0000FF);
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30)); // shown at the next selection
    colouring->actions()[0]->trigger(); // "Schrift"
    dialog->reject();
    QCOMPARE(seat->FontColor(), 0);
}

void RoomWidgetsTest::dropsFromTreesByTheirName()
{
    SeatArea area;
    SeatAreaWidget widget(area);
    Seat* seat = area.createSeat();
    area.place(seat);
    TZEMTablePanel* panel = widget.panelOf(seat);
    QTreeWidget pcs, pupils, other;
    pcs.setObjectName(QStringLiteral("PC"));
    pupils.setObjectName(QStringLiteral("User"));
    other.setObjectName(QStringLiteral("Lessons"));
    for (QTreeWidget* tree : {&pcs, &pupils, &other})
        tree->setColumnCount(3);
    pcs.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Raum 1"), QStringLiteral("R1-07"), PcIdent}));
    pupils.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Meier"), QStringLiteral("Anna"), QString()}));
    other.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));

    QVERIFY(!panel->dropFrom(&pcs)); // no current row yet
    pcs.setCurrentItem(pcs.topLevelItem(0));
    QVERIFY(panel->dropFrom(&pcs));
    QCOMPARE(panel->pcLabel()->text(), QStringLiteral("R1-07"));
    QCOMPARE(seat->PCIdent, PcIdent);
    QCOMPARE(lampOf(*panel), colours::Red);
    pupils.setCurrentItem(pupils.topLevelItem(0));
    QVERIFY(panel->dropFrom(&pupils));
    QCOMPARE(panel->pupilLabel()->text(), QStringLiteral("Meier, Anna"));
    QCOMPARE(panel->pupilLabel()->toolTip(), QStringLiteral("Meier, Anna"));
    other.setCurrentItem(other.topLevelItem(0));
    QVERIFY(!panel->dropFrom(&other));
    QCOMPARE(panel->pcLabel()->text(), QStringLiteral("R1-07"));
    // The whole seat takes drops, not only its labels.
    QVERIFY(panel->acceptDrops());
}

void RoomWidgetsTest::doubleClickSelectsAndMouseMovesSelectedSeat()
{
    SeatArea area;
    SeatAreaWidget widget(area);
    widget.resize(600, 400);
    std::vector<Seat*> seats;
    for (int i = 0; i < 2; ++i) {
        Seat* seat = area.createSeat();
        seat->moveTo(20 + 200 * i, 20);
        seat->setSeatColor(0x111111);
        seat->SelColor = 0x0000FF;
        seat->SetEditable(true);
        area.place(seat);
        seats.push_back(seat);
    }
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    TZEMTablePanel* first = widget.panelOf(seats[0]);

    // Not selected: a press and drag leaves it where it is.
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(119, 40));
    QTest::mouseMove(first, QPoint(150, 80));
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(150, 80));
    QCOMPARE(QPoint(seats[0]->left(), seats[0]->top()), QPoint(20, 20));

    QTest::mouseDClick(first->pictureBox(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(seats[0]->Selected && !seats[1]->Selected);
    QCOMPARE(first->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(first->cursor().shape(), Qt::PointingHandCursor);

    // Selected: it follows the mouse until the button is released (free position, no grid).
    // A press on a label does not move it.
    QTest::mousePress(first->pupilLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(first->pupilLabel(), QPoint(40, 40));
    QTest::mouseRelease(first->pupilLabel(), Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(QPoint(seats[0]->left(), seats[0]->top()), QPoint(20, 20));
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(119, 40));
    QTest::mouseMove(first, QPoint(152, 57));
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(152, 57));
    QCOMPARE(QPoint(seats[0]->left(), seats[0]->top()), QPoint(53, 37));
    QCOMPARE(first->pos(), QPoint(53, 37));
}

void RoomWidgetsTest::longNamesWidenTheSeatInsteadOfBeingCut_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("left") << 0;
    QTest::newRow("up") << 1;
    QTest::newRow("right") << 2;
    QTest::newRow("down") << 3;
}

void RoomWidgetsTest::longNamesWidenTheSeatInsteadOfBeingCut()
{
    QFETCH(int, code);
    SeatArea area;
    SeatAreaWidget widget(area);
    Seat* seat = area.createSeat();
    seat->moveTo(200, 100);
    area.place(seat);
    seat->SetDirection(quint8(code));
    TZEMTablePanel* panel = widget.panelOf(seat);
    const QPoint pictureAt = panel->pictureBox()->mapTo(&widget, QPoint(0, 0));
    seat->setPCName(QStringLiteral("Informatikraum-PC-17"));
    seat->setLastName(QStringLiteral("Müller-Lüdenscheidt"));
    seat->setFirstName(QStringLiteral("Maximiliane"));
    for (QLabel* label : {panel->pcLabel(), panel->pupilLabel()}) {
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(label->text()));
        QVERIFY(label->geometry().left() >= 0 && label->geometry().right() < panel->width());
    }
    // The seat's picture stays where the seat is; moving it still moves the seat.
    QCOMPARE(panel->pictureBox()->mapTo(&widget, QPoint(0, 0)), pictureAt);
    seat->moveTo(220, 110);
    QCOMPARE(panel->pictureBox()->mapTo(&widget, QPoint(0, 0)), pictureAt + QPoint(20, 10));
}

// Three rows of eight left-facing seats need more than the standard 713 x 490: the area grows
// and the editor's scroll area reaches the last seat; a seat moved farther grows it again.
void RoomWidgetsTest::seatsBeyondTheStandardAreaCanBeScrolledTo()
{
    MasterFixture fixture(nullptr);
    fixture.useDataFolder();
    TRoomEditDlg editor(fixture.main);
    editor.OpenRoomEditor(1, {});
    editor.findChild<QToolButton*>(QStringLiteral("LeftButton"))->click();
    editor.logic().CreateRows(3, 8);
    QCOMPARE(editor.logic().area().seats().size(), std::size_t(24));
    SeatAreaWidget* area = editor.seatArea();
    for (Seat* seat : editor.logic().area().seats())
        QVERIFY2(area->rect().contains(area->panelOf(seat)->geometry()), qPrintable(seat->name()));
    auto* scroll = editor.findChild<QScrollArea*>(QStringLiteral("ScrollBox"));
    QVERIFY(area->width() > 713 || area->height() > 490);
    TZEMTablePanel* last = area->panelOf(editor.logic().area().seats().back());
    scroll->ensureWidgetVisible(last);
    QVERIFY(scroll->viewport()->rect().contains(last->geometry().translated(area->pos())));

    Seat* far = editor.logic().area().seats().front();
    far->moveTo(area->width() + 300, area->height() + 200);
    QVERIFY(area->rect().contains(area->panelOf(far)->geometry()));
    editor.reject();
}

void RoomWidgetsTest::roomEditorMakesSeatsAndListsPcs()
{
    MasterFixture fixture(nullptr);
    fixture.useDataFolder();
    test::seed::client(fixture.db(), PcIdent, QStringLiteral("R1-07"), QStringLiteral("Raum 1"));
    TRoomEditDlg editor(fixture.main);
    editor.OpenRoomEditor(1, {});
    QVERIFY(editor.isVisible());
    QVERIFY(editor.isModal());
    QCOMPARE(editor.findChild<QLabel*>(QStringLiteral("Header"))->text(), QStringLiteral("Neuanlage...  "));
    QVERIFY(!editor.findChild<QFrame*>(QStringLiteral("Mehrfachanlage"))->isVisible());
    auto* pcs = editor.findChild<QTreeWidget*>(QStringLiteral("PC"));
    QCOMPARE(pcs->topLevelItemCount(), 1);
    QCOMPARE(pcs->topLevelItem(0)->text(2), PcIdent);
    QVERIFY(pcs->isColumnHidden(2));
    QVERIFY(editor.findChild<QToolButton*>(QStringLiteral("DownButton"))->isChecked());

    editor.findChild<QToolButton*>(QStringLiteral("LeftButton"))->click();
    QVERIFY(!editor.findChild<QToolButton*>(QStringLiteral("DownButton"))->isChecked());
    QCOMPARE(editor.logic().direction(), std::optional<int>(0));
    editor.findChild<QToolButton*>(QStringLiteral("NewSeatButton"))->click();
    QCOMPARE(editor.logic().area().seats().size(), std::size_t(1));
    TZEMTablePanel* panel = editor.seatArea()->panelOf(editor.logic().area().seats()[0]);
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->geometry(), QRect(20, 20, 120, 42));
    pcs->setCurrentItem(pcs->topLevelItem(0));
    QVERIFY(panel->dropFrom(pcs));

    editor.findChild<QToolButton*>(QStringLiteral("RowsButton"))->click();
    QVERIFY(editor.findChild<QFrame*>(QStringLiteral("Mehrfachanlage"))->isVisible());
    editor.findChild<QPushButton*>(QStringLiteral("RowsRunButton"))->click();
    QVERIFY(!editor.findChild<QFrame*>(QStringLiteral("Mehrfachanlage"))->isVisible());
    QCOMPARE(editor.logic().area().seats().size(), std::size_t(2));
    QCOMPARE(editor.logic().area().seats()[1]->name(), QStringLiteral("PC2"));

    QTest::keyClicks(editor.findChild<QLineEdit*>(QStringLiteral("RoomName")), QStringLiteral("Raum 1"));
    QSignalSpy finished(&editor, &QDialog::finished);
    editor.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0].at(0).toInt(), int(QDialog::Accepted));
    QVERIFY(editor.logic().area().isEmpty()); // every close removes the seats
    const auto rooms = db::Rooms(fixture.db()).all();
    QCOMPARE(rooms.size(), std::size_t(1));
    const std::vector<SeatRow> stored = readSeatFile(fixture.main.DataDir + rooms[0].ident + QStringLiteral(".rom"));
    QCOMPARE(stored.size(), std::size_t(2));
    QCOMPARE(stored[0].pcIdent, PcIdent);
}

void RoomWidgetsTest::roomListOpensTheEditorAndRefreshes()
{
    MasterFixture fixture(nullptr);
    fixture.useDataFolder();
    const QString room = QStringLiteral("{11111111-1111-4111-8111-111111111111}");
    test::seed::room(fixture.db(), room, QStringLiteral("Aula"));
    testing::RecordingProgramStarter starter;
    TRoomAreasDlg list(fixture.main, starter);
    list.open();
    QCOMPARE(list.grid().logic().model().dataRows().size(), std::size_t(1));
    QVERIFY(list.findChild<QPushButton*>(QStringLiteral("EditButton"))->isEnabled());

    list.findChild<QPushButton*>(QStringLiteral("EditButton"))->click();
    TRoomEditDlg* editor = list.editor();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->logic().mode(), 2);
    QCOMPARE(editor->logic().roomIdent(), room);
    QCOMPARE(fixture.prompt.errors.size(), 1); // the room has no file yet
    editor->logic().NewSeat();
    editor->logic().setName(QStringLiteral("Aula Nord"));
    editor->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    QTRY_VERIFY(!list.editor());
    QCOMPARE(list.grid().logic().model().fieldValue(list.grid().currentRow(), QStringLiteral("ROM_SIGN")).toString(),
        QStringLiteral("Aula Nord"));
}

namespace {

std::unique_ptr<MasterFixture> fixtureWithData()
{
    auto fixture = std::make_unique<MasterFixture>(nullptr);
    fixture->useDataFolder();
    return fixture;
}

const QString ClassA = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");
const QString RoomA = QStringLiteral("{11111111-1111-4111-8111-111111111111}");

} // namespace

void RoomWidgetsTest::classListAddsAClassThroughItsEditor()
{
    auto fixture = fixtureWithData();
    testing::RecordingProgramStarter starter;
    TClassesGrridDlg list(fixture->main, starter);
    list.open();
    QVERIFY(list.classGrid().logic().model().dataRows().empty());
    list.findChild<QToolButton*>(QStringLiteral("NewPupilButton"))->click();
    QCOMPARE(fixture->prompt.informations, QStringList{QStringLiteral("Legen Sie zuerst eine Klasse an!")});

    list.findChild<QToolButton*>(QStringLiteral("NewClassButton"))->click();
    auto* editor = list.findChild<TClassEditDlg*>();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("Header"))->text(), QStringLiteral("Neuanlage...  "));
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("ClassName")), QStringLiteral("5a"));
    editor->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    QCOMPARE(fixture->prompt.questions, QStringList{QStringLiteral("Änderungen speichern?")});
    QTRY_VERIFY(!list.findChild<TClassEditDlg*>());
    QCOMPARE(list.classGrid().logic().model().dataRows().size(), std::size_t(1));
    QVERIFY(list.classGrid().currentRow() >= 0);
}

void RoomWidgetsTest::classDeleteDialogOffersOnlyDeletingForTheLastClass()
{
    auto fixture = fixtureWithData();
    test::seed::schoolClass(fixture->db(), ClassA, QStringLiteral("5a"));
    TClassDeleteDlg dialog(fixture->main);
    dialog.OpenClassDelete(ClassA);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("ClassText"))->text(), QStringLiteral("Sie wollen die Klasse löschen: 5a"));
    QVERIFY(!dialog.findChild<QRadioButton*>(QStringLiteral("MoveRadio"))->isEnabled());
    QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("DeleteRadio"))->isChecked());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click(); // nothing is done
    QCOMPARE(finished.size(), 1);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CLASSES")), 1);
}

void RoomWidgetsTest::seatPlanEditorListsPupilsToDrop()
{
    auto fixture = fixtureWithData();
    test::seed::room(fixture->db(), RoomA, QStringLiteral("Aula"));
    test::seed::schoolClass(fixture->db(), ClassA, QStringLiteral("5a"));
    test::seed::pupil(fixture->db(), ClassA, QStringLiteral("Meier"), QStringLiteral("Anna"));
    test::seed::pupil(fixture->db(), ClassA, QStringLiteral("Schmidt-Leutheusser"), QStringLiteral("Maximiliane"));
    SeatArea layout;
    CreateSeatsFromRows(layout, {{QStringLiteral("PC1"), 20, 20, 0, 1, 2, 3, {}, {}, {}, {}}}, SeatVariant::RoomEditor);
    WriteSeatRows(layout, fixture->main.DataDir + RoomA + QStringLiteral(".rom"));

    TClassSittingsDlg editor(fixture->main);
    editor.OpenSeatPlanEditor();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // A long name stands whole in the list of pupils, not cut to "Schmidt-Leut...".
    auto* list = editor.findChild<QTreeWidget*>(QStringLiteral("User"));
    QCOMPARE(list->topLevelItemCount(), 2);
    for (int row = 0; row < 2; ++row)
        for (int column : {0, 1}) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            QVERIFY2(list->visualItemRect(item).isValid()
                    && list->columnWidth(column) >= list->fontMetrics().horizontalAdvance(item->text(column)),
                qPrintable(item->text(column)));
        }
    QCOMPARE(editor.findChild<QComboBox*>(QStringLiteral("RoomBox"))->currentText(), QStringLiteral("Aula"));
    QCOMPARE(editor.findChild<QComboBox*>(QStringLiteral("ClassBox"))->currentText(), QStringLiteral("5a"));
    auto* pupils = editor.findChild<QTreeWidget*>(QStringLiteral("User"));
    QCOMPARE(pupils->topLevelItemCount(), 2);
    QVERIFY(pupils->isColumnHidden(2));
    pupils->setCurrentItem(pupils->topLevelItem(0));
    TZEMTablePanel* panel = editor.seatArea()->panelOf(editor.logic().area().seats()[0]);
    QVERIFY(panel->dropFrom(pupils));
    QCOMPARE(panel->pupilLabel()->text(), QStringLiteral("Meier, Anna"));
    editor.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    QVERIFY(editor.logic().area().isEmpty());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM SITTINGPLAN")), 1);
}

void RoomWidgetsTest::livePlanStaysOnTopAndHoldsNoSeatsWhileHidden()
{
    auto fixture = fixtureWithData();
    test::seed::room(fixture->db(), RoomA, QStringLiteral("Aula"));
    test::seed::schoolClass(fixture->db(), ClassA, QStringLiteral("5a"));
    SeatArea layout;
    CreateSeatsFromRows(layout, {{QStringLiteral("PC1"), 20, 20, 0, 1, 2, 3, QStringLiteral("R1"), PcIdent, {}, {}}},
        SeatVariant::RoomEditor);
    WriteSeatRows(layout, fixture->main.DataDir + RoomA + QStringLiteral(".rom"));

    TActiveSittingsDlg live(fixture->main);
    live.ShowPlanFor(QStringLiteral("R1"));
    QVERIFY(live.isVisible());
    QVERIFY(!live.isModal());
    QVERIFY(live.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(live.logic().area().seats().size(), std::size_t(1));
    TZEMTablePanel* panel = live.seatArea()->panelOf(live.logic().area().seats()[0]);
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(255, 0, 0)); // the marked PC stands out
    QCOMPARE(panel->pcLabel()->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    QMenu* menu = panel->popupMenu();
    QCOMPARE(menu->actions()[8]->text(), QStringLiteral("Laufende Anwendungen"));
    QVERIFY(menu->actions()[8]->isEnabled());
    QVERIFY(menu->actions()[4]->isEnabled());
    fixture->main.SittingPlanIntake = true;
    live.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    QVERIFY(!live.isVisible());
    QVERIFY(live.logic().area().isEmpty());
    QVERIFY(!fixture->main.SittingPlanIntake);
}

namespace {

// True when no two panels of the area overlap.
bool noPanelCoversAnother(const SeatAreaWidget& widget, const std::vector<Seat*>& seats, QString& which)
{
    for (std::size_t i = 0; i < seats.size(); ++i)
        for (std::size_t j = i + 1; j < seats.size(); ++j)
            if (widget.panelOf(seats[i])->geometry().intersects(widget.panelOf(seats[j])->geometry())) {
                which = seats[i]->name() + QStringLiteral(" / ") + seats[j]->name();
                return false;
            }
    return true;
}

} // namespace

// "Neuen Arbeitsplatz" again and again, then "Mehrfachanlage" with two rows of three: each seat
// goes where it covers none, and the rows keep their spacing (80 and 100 for seats facing down).
void RoomWidgetsTest::newSeatsAndRowsCoverNoSeat()
{
    MasterFixture fixture(nullptr);
    fixture.useDataFolder();
    TRoomEditDlg editor(fixture.main);
    editor.OpenRoomEditor(1, {});
    auto* newSeat = editor.findChild<QToolButton*>(QStringLiteral("NewSeatButton"));
    for (int i = 0; i < 3; ++i)
        newSeat->click();
    const std::vector<Seat*>& seats = editor.logic().area().seats();
    QCOMPARE(editor.seatArea()->panelOf(seats[0])->geometry(), QRect(20, 20, 80, 70));
    QCOMPARE(editor.seatArea()->panelOf(seats[1])->geometry(), QRect(100, 20, 80, 70));
    editor.findChild<QToolButton*>(QStringLiteral("RowsButton"))->click();
    editor.findChild<QSpinBox*>(QStringLiteral("RowsField"))->setValue(2);
    editor.findChild<QSpinBox*>(QStringLiteral("SeatsField"))->setValue(3);
    editor.findChild<QPushButton*>(QStringLiteral("RowsRunButton"))->click();
    QCOMPARE(seats.size(), std::size_t(9));
    QString which;
    QVERIFY2(noPanelCoversAnother(*editor.seatArea(), seats, which), qPrintable(which));
    const QPoint first(seats[3]->left(), seats[3]->top());
    const QList<QPoint> spacing{{0, 0}, {80, 0}, {160, 0}, {0, 100}, {80, 100}, {160, 100}};
    for (int i = 0; i < spacing.size(); ++i)
        QCOMPARE(QPoint(seats[std::size_t(3 + i)]->left(), seats[std::size_t(3 + i)]->top()) - first, spacing[i]);
    editor.reject();
}

// A layout stored while new seats landed on one another: in the live plan every seat can be
// seen (each moved to the nearest free place), and the file keeps its rows.
void RoomWidgetsTest::livePlanLaysStoredSeatsApartWithoutWritingTheFile()
{
    auto fixture = fixtureWithData();
    test::seed::room(fixture->db(), RoomA, QStringLiteral("Aula"));
    test::seed::schoolClass(fixture->db(), ClassA, QStringLiteral("5a"));
    SeatArea stacked;
    const QList<QPoint> stored{{20, 20}, {20, 20}, {30, 25}, {300, 20}};
    for (int i = 0; i < stored.size(); ++i) {
        Seat* seat = stacked.createSeat();
        seat->setName(QStringLiteral("PC%1").arg(i + 1));
        seat->moveTo(stored[i].x(), stored[i].y());
        seat->SetDirection(3);
        seat->setPCName(QStringLiteral("PC0%1").arg(i + 1));
        stacked.place(seat);
    }
    const QString file = fixture->main.DataDir + RoomA + QStringLiteral(".rom");
    WriteSeatRows(stacked, file);

    TActiveSittingsDlg live(fixture->main);
    live.ShowPlanFor(QString());
    const std::vector<Seat*>& seats = live.logic().area().seats();
    QCOMPARE(seats.size(), std::size_t(4));
    QString which;
    QVERIFY2(noPanelCoversAnother(*live.seatArea(), seats, which), qPrintable(which));
    // The first seat and the one that covered none stay; the others go to the nearest free place.
    QCOMPARE(QPoint(seats[0]->left(), seats[0]->top()), QPoint(20, 20));
    QCOMPARE(QPoint(seats[1]->left(), seats[1]->top()), QPoint(20, 90));
    QCOMPARE(QPoint(seats[3]->left(), seats[3]->top()), QPoint(300, 20));
    QList<QPoint> inFile;
    for (const SeatRow& row : readSeatFile(file))
        inFile << QPoint(row.left, row.top);
    QCOMPARE(inFile, stored);
    live.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
}

QTEST_MAIN(RoomWidgetsTest)
#include "RoomWidgetsTest.moc"
