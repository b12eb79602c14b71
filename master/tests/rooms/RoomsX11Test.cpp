// The room editor and the live seat plan on a private Xvfb display under openbox, driven with
// xdotool as a teacher would: a new seat picked by a double click and moved with the real mouse
// (the window manager decorates and places the dialog), a PC dragged from the tree onto the
// seat's picture by a real drag and drop, the live plan kept above the main window, and the
// running applications of a seat opened above the plan and closed again.
#include "master/core/db/Connected.h"
#include "master/core/rooms/SeatRows.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"
#include "master/ui/screens/TRunningAppsDlg.h"
#include "master/ui/rooms/SeatAreaWidget.h"
#include "master/ui/rooms/TActiveSittingsDlg.h"
#include "master/ui/rooms/TRoomEditDlg.h"
#include "master/ui/rooms/TZEMTablePanel.h"

#include "platform/testing/X11WindowManager.h"
#include "platform/testing/XvfbServer.h"

#include "common/BlockParser.h"
#include "common/TreeListStream.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::rooms;
using varnel::master::test::MasterFixture;

namespace {

const QString PcIdent = QStringLiteral("{8A5B2C1D-0E3F-4A6B-9C7D-1E2F3A4B5C6D}");

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(10000) && process.exitCode() == 0, qPrintable(arguments.join(QLatin1Char(' '))));
}

// Moves the real pointer to a point of a widget.
void pointAt(const QWidget* widget, QPoint local)
{
    const QPoint p = widget->mapToGlobal(local);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    QTest::qWait(50);
}

void button(const char* action)
{
    xdotool({QString::fromLatin1(action), QStringLiteral("1")});
    QTest::qWait(80);
}

// The client windows of the display from the bottom to the top, as the window manager stacks them.
QList<WId> stackingOrder()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(5000);
    QList<WId> ids;
    const QByteArray out = xprop.readAllStandardOutput();
    for (const QByteArray& part : out.mid(out.indexOf('#') + 1).split(','))
        ids << WId(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

bool stackedAbove(const QWidget& upper, const QWidget& lower)
{
    const QList<WId> order = stackingOrder();
    const qsizetype up = order.indexOf(upper.winId()), down = order.indexOf(lower.winId());
    return up >= 0 && down >= 0 && up > down;
}

} // namespace

class RoomsX11Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }
    void seatIsPickedMovedAndGivenAPcWithTheMouse();
    void livePlanStaysAboveTheMainWindow();
    void runningAppsOfASeatOpenAboveTheLivePlanAndClose();

private:
    std::unique_ptr<MasterFixture> fixture;
};

void RoomsX11Test::init()
{
    fixture = std::make_unique<MasterFixture>(nullptr);
    fixture->useDataFolder();
    test::seed::client(fixture->db(), PcIdent, QStringLiteral("R1-07"), QStringLiteral("Raum 1"));
}

void RoomsX11Test::seatIsPickedMovedAndGivenAPcWithTheMouse()
{
    TRoomEditDlg editor(fixture->main);
    editor.OpenRoomEditor(1, {});
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.activateWindow();
    auto* newSeat = editor.findChild<QToolButton*>(QStringLiteral("NewSeatButton"));
    pointAt(newSeat, newSeat->rect().center());
    button("click");
    QTRY_COMPARE(editor.logic().area().seats().size(), std::size_t(1));
    Seat* seat = editor.logic().area().seats()[0];
    seat->Selected = false; // as if the teacher had picked another seat before
    TZEMTablePanel* panel = editor.seatArea()->panelOf(seat);
    QTRY_VERIFY(panel && panel->isVisible());
    QCOMPARE(panel->size(), QSize(80, 70)); // "nach unten" is pressed at first

    pointAt(panel->pictureBox(), QPoint(20, 20));
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
        QStringLiteral("60"), QStringLiteral("1")});
    QTRY_VERIFY(seat->Selected);
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(255, 0, 0));

    const QPoint before(seat->left(), seat->top());
    const QPoint grab = panel->mapToGlobal(QPoint(78, 68)); // the seat's background
    pointAt(panel, QPoint(78, 68));
    button("mousedown");
    for (int step = 1; step <= 5; ++step) {
        const QPoint p = grab + QPoint(10, 6) * step;
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
        QTest::qWait(50);
    }
    button("mouseup");
    QTRY_COMPARE(QPoint(seat->left(), seat->top()), before + QPoint(50, 30));
    QCOMPARE(panel->pos(), QPoint(seat->left(), seat->top()));

    // The drag runs Qt's own drag loop: the whole gesture is one xdotool run that goes on by
    // itself while this test waits for its result.
    auto* pcs = editor.findChild<QTreeWidget*>(QStringLiteral("PC"));
    const QPoint from = pcs->viewport()->mapToGlobal(pcs->visualItemRect(pcs->topLevelItem(0)).center());
    // Anywhere on the seat takes the PC: here its picture, not a label.
    const QPoint to = panel->pictureBox()->mapToGlobal(QPoint(20, 20));
    QStringList gesture{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
        QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= 8; ++step) {
        const QPoint p = from + (to - from) * step / 8;
        gesture << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove") << QString::number(p.x())
                << QString::number(p.y());
    }
    gesture << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    QProcess drag;
    drag.start(QStringLiteral("xdotool"), gesture);
    QTRY_COMPARE_WITH_TIMEOUT(seat->PCIdent, PcIdent, 10000);
    QTRY_COMPARE(drag.state(), QProcess::NotRunning);
    QCOMPARE(panel->pcLabel()->text(), QStringLiteral("R1-07"));
    QVERIFY(editor.logic().changed());
    editor.reject();
}

void RoomsX11Test::livePlanStaysAboveTheMainWindow()
{
    QWidget mainWindow;
    mainWindow.resize(1000, 800);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    TActiveSittingsDlg live(fixture->main, &mainWindow);
    live.ShowPlanFor({});
    QVERIFY(QTest::qWaitForWindowExposed(&live));
    fixture->main.SittingPlanIntake = true;
    live.activateWindow();
    QTRY_VERIFY(live.isActiveWindow());
    // The teacher clicks into the main window beside the plan: losing the activation ends the
    // snapshot routing, and the plan stays above.
    pointAt(&mainWindow, QPoint(8, 8));
    button("click");
    QTRY_VERIFY(!live.isActiveWindow());
    QVERIFY(!fixture->main.SittingPlanIntake);
    QVERIFY(live.isVisible());
    QProcess state;
    state.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(live.winId()), QStringLiteral("_NET_WM_STATE")});
    QVERIFY(state.waitForFinished(5000));
    QVERIFY2(state.readAll().contains("_NET_WM_STATE_ABOVE"), "openbox keeps the plan above the other windows");
    live.close();
}

// "Laufende Anwendungen" from a seat's menu in the live plan, which stays on top: the list opens
// above the plan (not behind it, where its modality froze the console), Escape and "Schließen"
// close it, and it goes back to the main window for its next opener.
void RoomsX11Test::runningAppsOfASeatOpenAboveTheLivePlanAndClose()
{
    TMainObject& main = fixture->main;
    main.BasePort = test::portOfThisProcess(45700);
    const QString address = QStringLiteral("127.0.0.84");
    test::FakePupil pupil(address, quint16(main.Ports().IPClient));
    QVERIFY(pupil.isListening());
    TreeList processes;
    processes.addRow("/usr/bin/gnome-calculator");
    pupil.answerWith(QByteArray::fromStdString(encodeBlock(TreeListStream::write(processes))));
    const QString room = QStringLiteral("{A0000000-0000-4000-8000-0000000000A1}");
    test::seed::room(fixture->db(), room, QStringLiteral("Raum 1"));
    test::seed::schoolClass(fixture->db(), QStringLiteral("{B0000000-0000-4000-8000-0000000000B1}"), QStringLiteral("7a"));
    SeatArea layout;
    Seat* stored = layout.createSeat();
    stored->setName(QStringLiteral("PC1"));
    stored->moveTo(40, 40);
    stored->SetDirection(0);
    stored->setPCName(QStringLiteral("R1-07"));
    stored->PCIdent = PcIdent;
    layout.place(stored);
    WriteSeatRows(layout, main.DataDir + room + QStringLiteral(".rom"));
    test::seed::signedIn(fixture->db(), {PcIdent, {}, QStringLiteral("Raum 1"), QStringLiteral("R1-07"), address, {}});

    // As the console makes them: the main window, and both windows its children.
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Varnel"));
    mainWindow.resize(1000, 800);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    TRunningAppsDlg apps(main, &mainWindow);
    connect(&main, &TMainObject::runningAppsRequested, &apps.logic(), &TRunningAppsLogic::OpenRunningApps);
    TActiveSittingsDlg live(main, &mainWindow);
    live.ShowPlanFor({});
    QVERIFY(QTest::qWaitForWindowExposed(&live));
    QTRY_VERIFY(live.isActiveWindow());
    QTRY_VERIFY(stackedAbove(live, mainWindow));
    QCOMPARE(live.logic().area().seats().size(), std::size_t(1));
    TZEMTablePanel* panel = live.seatArea()->panelOf(live.logic().area().seats()[0]);
    QTRY_VERIFY(panel && panel->isVisible());
    QCOMPARE(live.logic().area().seats()[0]->OnlineIP, address);

    for (const char* closing : {"Escape", "Schließen"}) {
        // The teacher's right click on the seat, then the menu's last item.
        pointAt(panel->pictureBox(), QPoint(20, 20));
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && menu->isVisible());
        QAction* item = menu->actions().last();
        QCOMPARE(item->text(), QStringLiteral("Laufende Anwendungen"));
        pointAt(menu, menu->actionGeometry(item).center());
        button("click");

        QTRY_VERIFY_WITH_TIMEOUT(apps.isVisible(), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(&apps));
        QTRY_VERIFY2(stackedAbove(apps, live), "the list stands above the live plan");
        QTRY_VERIFY(apps.isActiveWindow());
        QCOMPARE(apps.findChild<QTreeWidget*>(QStringLiteral("Tree"))->topLevelItemCount(), 0); // no program tree: none named
        if (QLatin1String(closing) == QLatin1String("Escape")) {
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        } else {
            auto* close = apps.findChild<QPushButton*>(QStringLiteral("CloseButton"));
            pointAt(close, close->rect().center());
            button("click");
        }
        QTRY_VERIFY2(!apps.isVisible(), closing);
        QTRY_COMPARE(apps.parentWidget(), &mainWindow);
        QTRY_VERIFY(live.isActiveWindow()); // the plan can be used again
    }
    QCOMPARE(pupil.connections().size(), std::size_t(2));
    QVERIFY(fixture->prompt.informations.isEmpty());
    live.close();
}

int main(int argc, char** argv)
{
    std::unique_ptr<testing::XvfbServer> display;
    std::unique_ptr<testing::X11WindowManager> windowManager;
    try {
        display = std::make_unique<testing::XvfbServer>(1280, 1024, 240, 249);
        windowManager = std::make_unique<testing::X11WindowManager>(display->name(), "openbox");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no Xvfb or openbox: %s\n", error.what());
        return 77;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        RoomsX11Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "RoomsX11Test.moc"
