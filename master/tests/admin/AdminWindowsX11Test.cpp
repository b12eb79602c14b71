// The administration windows on a private Xvfb display, driven with xdotool as a teacher would:
// the grid's popup, a column drag that writes the layout once, Ctrl+Alt+F5 (which X maps to a
// terminal switch), typing to search, the teacher-account window for the administrator and for a
// teacher, and the extras window's buttons waiting for the window they opened.
#include "master/core/admin/GridLayout.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Xdotool.h"
#include "master/ui/admin/TExtensionMainDlg.h"
#include "master/ui/admin/TUsers.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "master/ui/admin/TZEMADOPropertyDlg.h"
#include "master/ui/admin/TZEMADOSaveValuesDlg.h"

#include "platform/testing/RecordingProgramStarter.h"
#include "platform/testing/XvfbServer.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <memory>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::MasterFixture;
using varnel::master::test::at;
using varnel::master::test::moveTo;
using varnel::master::test::visibleTopLevel;
using varnel::master::test::xdotool;

namespace {

const QString Teacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");

} // namespace

class AdminWindowsX11Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void popupHoldsTwelveItemsAndRunsBuiltInActions();
    void draggingAColumnWritesTheLayoutOnce();
    void ctrlAltF5EditsThePersonalDefault();
    void typingSearchesTheCurrentColumn();
    void teacherSeesOnlyHisAccount();
    void exportDialogWaitsForAFormat();
    void propertyDialogStoresCaptionsAndFormats();
    void extrasButtonsWaitForTheirWindow();

private:
    void signIn(const QString& ident);
    void showUsers();
    std::unique_ptr<MasterFixture> fixture;
    testing::RecordingProgramStarter starter;
    std::unique_ptr<TUsers> users;
};

void AdminWindowsX11Test::init()
{
    fixture = std::make_unique<MasterFixture>(nullptr);
    fixture->main.DataDir = fixture->home.filePath(QStringLiteral("Daten/"));
    QVERIFY(fixture->main.CreateAdministrator(QStringLiteral("CHEF"), QStringLiteral("GEHEIM")));
    db::TUsers& holder = fixture->main.Users();
    for (const auto& [login, name, ident] : {std::tuple{"MEIER", "Eva Meier", Teacher}, std::tuple{"ABEL", "Kai Abel", QString()},
             std::tuple{"BECK", "Ida Beck", QString()}}) {
        holder.User = {};
        holder.User.USR_LOGINNAME = QString::fromLatin1(login);
        holder.User.USR_FULLNAME = QString::fromLatin1(name);
        holder.SetPassword(QStringLiteral("X"));
        QVERIFY(holder.Add(ident));
    }
    signIn(fixture->main.AdminIdent);
    starter.opened.clear();
}

void AdminWindowsX11Test::cleanup()
{
    users.reset();
    fixture.reset();
}

void AdminWindowsX11Test::signIn(const QString& ident)
{
    QVERIFY(fixture->main.Users().Load(ident));
    fixture->main.SignedInUser = fixture->main.Users().User;
}

void AdminWindowsX11Test::showUsers()
{
    users = std::make_unique<TUsers>(fixture->main, starter);
    users->move(0, 0);
    users->resize(900, 500);
    users->show();
    QVERIFY(QTest::qWaitForWindowExposed(users.get()));
    users->activateWindow();
    QTRY_VERIFY(users->grid().logic().model().rowCount() > 0);
}

void AdminWindowsX11Test::popupHoldsTwelveItemsAndRunsBuiltInActions()
{
    showUsers();
    TZEMADODBGrid& grid = users->grid();
    QCOMPARE(grid.logic().model().rowCount(), 4); // the administrator sees every account
    QTableView* view = grid.view();
    xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + at(view->viewport(), QPoint(40, 10)).split(QLatin1Char(' ')));
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
    QTRY_VERIFY(grid.popUpMenu()->isVisible());
    const QList<QAction*> items = grid.popUpMenu()->actions();
    QCOMPARE(items.size(), TZEMADODBGrid::PopUpItemCount);
    QStringList captions;
    for (QAction* item : items)
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(captions, QStringList({"Neuanlage", "Ändern", "Löschen", "-", "Übernehmen", "Abbruch", "-",
                           "Eigenschaften ändern", "Standardeigenschaften setzen", "-", "Inhalt speichern unter...",
                           "Inhalt drucken..."}));
    QVERIFY(!grid.popUpAction(TZEMADODBGrid::PopUpItem::GetBack)->isVisible());
    QVERIFY(grid.popUpAction(TZEMADODBGrid::PopUpItem::New)->isEnabled());
    QCOMPARE(grid.currentValue(QStringLiteral("USR_LOGINNAME")).toString(), QStringLiteral("ABEL"));
    QVERIFY(grid.popUpAction(TZEMADODBGrid::PopUpItem::Delete)->isEnabled());
    // "Inhalt drucken...": the built-in print.
    const QAction* print = grid.popUpAction(TZEMADODBGrid::PopUpItem::Print);
    moveTo(grid.popUpMenu(), grid.popUpMenu()->actionGeometry(const_cast<QAction*>(print)).center());
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_COMPARE(starter.opened.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(starter.opened.front()), fixture->main.DataDir + QStringLiteral("PrintOut.XLS"));
}

void AdminWindowsX11Test::draggingAColumnWritesTheLayoutOnce()
{
    showUsers();
    TZEMADODBGrid& grid = users->grid();
    QSignalSpy written(&grid, &TZEMADODBGrid::layoutWritten);
    QHeaderView* header = grid.view()->horizontalHeader();
    const int right = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int width = header->sectionSize(0);
    moveTo(header->viewport(), QPoint(right, header->height() / 2));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 8; ++step)
        moveTo(header->viewport(), QPoint(right + step * 10, header->height() / 2));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTRY_COMPARE(written.size(), 1);
    QTest::qWait(200);
    QCOMPARE(written.size(), 1);
    QCOMPARE(header->sectionSize(0), width + 80);
    const IniFile file = admin::GridLayoutFile::load(grid.logic().OptionsDataEx.userLayoutFile());
    QCOMPARE(file.readInteger("PrgUsers\\Columns\\USR_LOGINNAME", "Width", 0), width + 80);

    // Moving the second column to the front: once more, one write.
    const int y = header->height() / 2;
    moveTo(header->viewport(), QPoint(header->sectionViewportPosition(1) + 20, y));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int x = header->sectionViewportPosition(1) + 10; x > 0; x -= 15)
        moveTo(header->viewport(), QPoint(x, y));
    moveTo(header->viewport(), QPoint(2, y));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTRY_COMPARE(written.size(), 2);
    QCOMPARE(grid.logic().layout().columns.front().FieldName, QStringLiteral("USR_FULLNAME"));
    QCOMPARE(admin::GridLayoutFile::load(grid.logic().OptionsDataEx.userLayoutFile())
                 .readInteger("PrgUsers\\Columns\\USR_FULLNAME", "Index", -1),
        0);
}

void AdminWindowsX11Test::ctrlAltF5EditsThePersonalDefault()
{
    showUsers();
    TZEMADODBGrid& grid = users->grid();
    grid.view()->setFocus();
    // X's default keymap has the server switch to terminal 5 and keep the key from every program;
    // without the server's own keys (as on a console PC set up for the grid) the key is F5.
    QProcess keymap;
    keymap.start(QStringLiteral("setxkbmap"), {QStringLiteral("-option"), QStringLiteral("srvrkeys:none")});
    QVERIFY(keymap.waitForFinished(10000) && keymap.exitCode() == 0);
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+F5")});
    QTRY_VERIFY(visibleTopLevel<TZEMADOPropertyDlg>());
    auto* dialog = visibleTopLevel<TZEMADOPropertyDlg>();
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("CureentSign"));
    QCOMPARE(title->text(), QStringLiteral("Tabelle : PrgUsers / Benutzer : Default"));
    // Every colour field shows its colour, as the style really paints it.
    for (const char* name : {"GroupPanelColor", "HeaderColor", "AutoSearchColor", "AutoSearchTextColor",
             "HighlightColor", "HighlightTextColor", "GridColor", "GridLineColor", "ArrowsColor"}) {
        auto* field = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(field && field->isVisible());
        const QImage shown = field->grab().toImage();
        QCOMPARE(shown.pixelColor(shown.rect().center()).name(), field->toolTip());
    }
    QSignalSpy written(&grid, &TZEMADODBGrid::layoutWritten);
    dialog->accept();
    QTRY_COMPARE(written.size(), 1);
    QVERIFY(QFileInfo::exists(fixture->main.DataDir + QStringLiteral("UserData/CHEF/MAINDefault.dat")));
    QCOMPARE(grid.logic().propertyTitle(), QStringLiteral("Tabelle : PrgUsers / Benutzer : CHEF"));
}

void AdminWindowsX11Test::typingSearchesTheCurrentColumn()
{
    showUsers();
    TZEMADODBGrid& grid = users->grid();
    grid.view()->setFocus();
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("me")});
    QTRY_COMPARE(grid.searchText(), QStringLiteral("me"));
    QCOMPARE(grid.currentValue(QStringLiteral("USR_LOGINNAME")).toString(), QStringLiteral("MEIER"));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_COMPARE(grid.searchText(), QString());
}

void AdminWindowsX11Test::teacherSeesOnlyHisAccount()
{
    signIn(Teacher);
    showUsers();
    TZEMADODBGrid& grid = users->grid();
    QCOMPARE(grid.logic().model().rowCount(), 1);
    QCOMPARE(grid.currentValue(QStringLiteral("USR_LOGINNAME")).toString(), QStringLiteral("MEIER"));
    QVERIFY(!users->findChild<QPushButton*>(QStringLiteral("NewButton"))->isEnabled());
    QVERIFY(!users->findChild<QPushButton*>(QStringLiteral("DeleteButton"))->isEnabled());
    QVERIFY(users->findChild<QPushButton*>(QStringLiteral("EditButton"))->isEnabled());
    QVERIFY(!grid.popUpAction(TZEMADODBGrid::PopUpItem::New)->isEnabled());
}

void AdminWindowsX11Test::exportDialogWaitsForAFormat()
{
    showUsers();
    TZEMADOSaveValuesDlg dialog(users->grid().logic().model(), fixture->main.Prompt());
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    const QString file = fixture->home.filePath(QStringLiteral("liste"));
    QStringList filters;
    dialog.setFileChooser([&](QWidget*, const QString& filter) {
        filters << filter;
        return file;
    });
    dialog.show();
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("SaveButton"));
    QVERIFY(!save->isEnabled());
    dialog.findChild<QRadioButton*>(QStringLiteral("FormatText"))->click();
    QVERIFY(save->isEnabled());
    save->click();
    QCOMPARE(filters, QStringList({"Textdateien (*.TXT)"}));
    const auto written = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Typed without an extension: the filter's is added.
    QVERIFY(!QFileInfo::exists(file));
    const QByteArray bytes = written(file + QStringLiteral(".TXT"));
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Benutzername;Voller Name;"));
    QCOMPARE(bytes.count("\r\n"), 5);
    QVERIFY(dialog.isVisible()); // open for another export
    // A name with an extension of its own is kept as typed, for each format.
    dialog.setFileChooser([&](QWidget*, const QString&) { return fixture->home.filePath(QStringLiteral("liste.csv")); });
    save->click();
    QVERIFY(written(fixture->home.filePath(QStringLiteral("liste.csv"))).startsWith("\xEF\xBB\xBF"));
    QCOMPARE(TZEMADOSaveValuesDlg::withExtension(QStringLiteral("/tmp/liste"), admin::ExportFormat::Excel), QStringLiteral("/tmp/liste.XLS"));
    QCOMPARE(TZEMADOSaveValuesDlg::withExtension(QStringLiteral("/tmp/liste"), admin::ExportFormat::Html), QStringLiteral("/tmp/liste.HTML"));
    QCOMPARE(TZEMADOSaveValuesDlg::withExtension(QStringLiteral("/tmp/liste"), admin::ExportFormat::Xml), QStringLiteral("/tmp/liste.XML"));
}

void AdminWindowsX11Test::propertyDialogStoresCaptionsAndFormats()
{
    showUsers();
    TZEMADODBGrid& grid = users->grid();
    grid.editProperties();
    QTRY_VERIFY(visibleTopLevel<TZEMADOPropertyDlg>());
    auto* dialog = visibleTopLevel<TZEMADOPropertyDlg>();
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("CureentSign"))->text(),
        QStringLiteral("Tabelle : PrgUsers / Benutzer : CHEF"));
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("Tree"));
    QCOMPARE(tree->topLevelItemCount(), 7); // every column section, the hidden idents too
    QTreeWidgetItem* login = tree->findItems(QStringLiteral("USR_LOGINNAME"), Qt::MatchExactly).value(0);
    QTreeWidgetItem* ident = tree->findItems(QStringLiteral("USR_IDENT"), Qt::MatchExactly).value(0);
    QVERIFY(login && ident);
    login->setText(TZEMADOPropertyDlg::FieldCaptionColumn, QStringLiteral("Anmeldung"));
    QCOMPARE(grid.logic().layout().column(QStringLiteral("USR_LOGINNAME"))->Caption, QStringLiteral("Anmeldung"));
    ident->setCheckState(TZEMADOPropertyDlg::FieldVisibleColumn, Qt::Checked);
    QSignalSpy written(&grid, &TZEMADODBGrid::layoutWritten);
    dialog->accept();
    QTRY_COMPARE(written.size(), 1);
    // The hidden ident is shown once the layout is read after the dialog.
    QVERIFY(grid.logic().layout().column(QStringLiteral("USR_IDENT")));
    const IniFile file = admin::GridLayoutFile::load(grid.logic().OptionsDataEx.userLayoutFile());
    QCOMPARE(file.readString("PrgUsers\\Columns\\USR_LOGINNAME", "Caption", "?"), std::string("Anmeldung"));
}

void AdminWindowsX11Test::extrasButtonsWaitForTheirWindow()
{
    admin::ExtrasOpeners& openers = fixture->main.Extras;
    TExtensionMainDlg extras(openers);
    extras.move(0, 0);
    extras.show();
    QVERIFY(QTest::qWaitForWindowExposed(&extras));
    using Extra = admin::ExtrasOpeners::Extra;
    for (int i = 0; i < admin::ExtrasOpeners::Count; ++i)
        QVERIFY(!extras.button(Extra(i))->isEnabled());
    QPointer<QWidget> opened;
    openers.registerOpener(Extra::Raeume, [&opened](std::function<void()> closed) {
        auto* window = new QLabel(QStringLiteral("Räume"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(window, &QObject::destroyed, [closed] { closed(); });
        window->move(600, 0);
        window->show();
        opened = window;
    });
    QVERIFY(extras.button(Extra::Raeume)->isEnabled());
    QVERIFY(!extras.button(Extra::Klassen)->isEnabled());
    QPushButton* rooms = extras.button(Extra::Raeume);
    moveTo(rooms, rooms->rect().center());
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY(opened);
    QVERIFY(!rooms->isEnabled());
    opened->close();
    QTRY_VERIFY(rooms->isEnabled());
}

int main(int argc, char** argv)
{
    std::unique_ptr<testing::XvfbServer> display;
    try {
        display = std::make_unique<testing::XvfbServer>(1280, 1024, 171, 179);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no Xvfb: %s\n", error.what());
        return 77;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // VARNEL_TEST_WM=openbox (or xfwm4) runs the cases under that window manager, as on a desktop.
    QProcess windowManager;
    if (const QString wm = qEnvironmentVariable("VARNEL_TEST_WM"); !wm.isEmpty()) {
        windowManager.start(wm, {});
        for (int i = 0; i < 50; ++i) {
            QProcess check;
            check.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            check.waitForFinished(2000);
            if (check.readAll().contains("window id"))
                break;
            QThread::msleep(100);
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        AdminWindowsX11Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    windowManager.terminate();
    windowManager.waitForFinished(3000);
    return result;
}

#include "AdminWindowsX11Test.moc"
