// The lesson windows on a private Xvfb display under a real window manager (openbox), driven with
// xdotool as a teacher would: "Aufgaben" of the extras window opens the lesson window, the tree's
// popup starts a new lesson, the teacher types its name, checks "Arbeitsblatt", picks the worksheet
// in the file dialog, and closes the editor; the lesson's row and its "Template_" file are there.
// The program chooser shows a room's tree with its icons. The lesson view's `EditDistribution` shows
// the distribution dialog modally: the teacher picks a class in its drop-down list, types a working
// time, unticks a switch and clicks "Übernehmen", and the distribution with its pupil rows is
// stored; "Abbruch" stores nothing.
#include "master/core/db/Distributions.h"
#include "master/core/db/Lessons.h"
#include "master/tests/TestDatabases.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/Xdotool.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/lessons/LessonWindows.h"
#include "master/ui/lessons/ProgramIcons.h"
#include "master/ui/lessons/TLessenMasterMainDlg.h"
#include "master/ui/lessons/TLessonContentDlg.h"
#include "master/ui/lessons/TLessonEditDlg.h"
#include "master/ui/lessons/TLessonExplorerDlg.h"
#include "master/ui/lessons/TLessonPrgSearchDlg.h"

#include "common/TKvStreams.h"
#include "common/TreeListStream.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/testing/XvfbServer.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <QTimer>
#include <QTreeWidget>
#include <QtEndian>

#include <functional>
#include <memory>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::visibleTopLevel;
using varnel::master::test::xdotool;

namespace {

const QString Teacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
const QString Area = QStringLiteral("{10000000-0000-0000-0000-000000000001}");
const QString Lesson = QStringLiteral("{20000000-0000-0000-0000-000000000001}");
const QString Class7b = QStringLiteral("{40000000-0000-0000-0000-000000000007}");

void clickOn(const QWidget* widget, QPoint local, int button = 1)
{
    const QPoint p = widget->mapToGlobal(local);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    xdotool({QStringLiteral("click"), QString::number(button)});
}

void clickOn(const QWidget* widget)
{
    clickOn(widget, widget->rect().center());
}

void type(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// Replaces the value of a spin box as a teacher types it.
void typeInto(QSpinBox* box, const QString& text)
{
    clickOn(box);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    type(text);
}

} // namespace

class LessonWindowsX11Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lessonTypedIntoTheEditorIsStored();
    void chooserShowsTheRoomsProgramsWithIcons();
    void distributionChosenInTheDialogIsStored();
    void cancelledDistributionStoresNothing();

private:
    // A lesson, two classes and three PCs in "Raum 1" to hand it to (once: the tests share a home).
    void seedLessonToDistribute();
    // Runs `teacher` on the distribution dialog once `EditDistribution` shows it; whatever
    // `teacher` leaves open is cancelled, so a failed step never leaves the test waiting.
    // What `EditDistribution` returned.
    bool editDistribution(int mode, const QString& distribution, const std::function<void(TLessonExplorerDlg&)>& teacher);
    db::Database& db() { return form->mainObject().Connection(); }

    QTemporaryDir home;
    test::ScriptedPrompt prompt;
    std::unique_ptr<TMainFormDlg> form;
    std::unique_ptr<LessonWindows> lessons;
};

void LessonWindowsX11Test::init()
{
    form = std::make_unique<TMainFormDlg>(home.path(), prompt);
    TMainObject& main = form->mainObject();
    main.LoadSettings();
    main.DataBaseDir = home.filePath(QStringLiteral("Daten/Default"));
    main.DataDir = home.filePath(QStringLiteral("Daten/"));
    main.OpenDatabase();
    main.SignedInUser.USR_IDENT = Teacher;
    main.SignedInUser.USR_LOGINNAME = QStringLiteral("MEIER");
    test::seed::subjectArea(main.Connection(), Area, Teacher, QStringLiteral("Mathematik"));
    prompt.answer = true;
    lessons = std::make_unique<LessonWindows>(*form);
}

void LessonWindowsX11Test::cleanup()
{
    lessons.reset();
    form.reset();
}

void LessonWindowsX11Test::lessonTypedIntoTheEditorIsStored()
{
    TMainObject& main = form->mainObject();
    QTemporaryDir elsewhere;
    const QString picked = elsewhere.filePath(QStringLiteral("blatt.doc"));
    {
        QFile file(picked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Arbeitsblatt");
    }

    QVERIFY(main.Extras.has(admin::ExtrasOpeners::Extra::Aufgaben));
    QVERIFY(main.Extras.open(admin::ExtrasOpeners::Extra::Aufgaben));
    TLessenMasterMainDlg* window = lessons->lessons();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Aufgabenverwaltung"));
    // The window opens on "Durchführung"; "Aufgaben" shows the lesson tree.
    QCOMPARE(window->page(), TLessenMasterMainDlg::LessonExecute);
    clickOn(window->findChild<QPushButton*>(QStringLiteral("OverviewButton")));
    QTRY_COMPARE(window->page(), TLessenMasterMainDlg::LessonOverview);
    auto* tree = window->lessonTree().findChild<QTreeWidget*>(QStringLiteral("Tree"));
    QTRY_COMPARE(tree->topLevelItemCount(), 1);

    // The popup's "Neue Aufgabe".
    clickOn(tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)).center(), 3);
    QMenu* popup = window->lessonTree().popupMenu();
    QTRY_VERIFY(popup->isVisible());
    clickOn(popup, popup->actionGeometry(popup->actions().at(0)).center());
    TLessonEditDlg* editor = nullptr;
    QTRY_VERIFY((editor = visibleTopLevel<TLessonEditDlg>()) != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("Neuanlage...  "));
    auto* name = editor->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QTRY_VERIFY(name->hasFocus());
    type(QStringLiteral("Bruchrechnen"));
    QTRY_COMPARE(name->text(), QStringLiteral("Bruchrechnen"));

    auto* worksheetBox = editor->findChild<QCheckBox*>(QStringLiteral("TemplateBox"));
    auto* importButton = editor->findChild<QPushButton*>(QStringLiteral("TemplateButton"));
    QVERIFY(!importButton->isEnabled());
    clickOn(worksheetBox, QPoint(8, worksheetBox->height() / 2));
    QTRY_VERIFY(importButton->isEnabled());
    QVERIFY(editor->findChild<QCheckBox*>(QStringLiteral("AutoOpenBox"))->isEnabled());
    clickOn(importButton);
    QTRY_VERIFY(editor->fileDialog() && editor->fileDialog()->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(editor->fileDialog()));
    // On a busy display the dialog's completer can swallow a typed character: the path is typed
    // again until the name field holds all of it, and only then confirmed.
    auto* fileName = editor->fileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(fileName);
    for (int attempt = 0; attempt < 3 && fileName->text() != picked; ++attempt) {
        fileName->clear();
        type(picked);
        QTest::qWaitFor([&] { return fileName->text() == picked; }, 2000);
    }
    QCOMPARE(fileName->text(), picked);
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_COMPARE(editor->findChild<QLineEdit*>(QStringLiteral("Edit3"))->text(), picked);

    QPointer<TLessonEditDlg> closing(editor);
    clickOn(editor->findChild<QPushButton*>(QStringLiteral("CloseButton")));
    QTRY_VERIFY(!closing);
    QCOMPARE(prompt.questions, QStringList{QStringLiteral("Änderungen speichern?")});
    QTRY_COMPARE(tree->topLevelItem(0)->childCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Bruchrechnen"));

    db::Lessons gateway(main.Connection());
    const auto rows = gateway.lessonsIn(Area);
    QCOMPARE(rows.size(), std::size_t(1));
    const auto row = gateway.lesson(rows.front().ident);
    QVERIFY(row);
    QVERIFY(row->isTemplate);
    QCOMPARE(row->worksheet, QStringLiteral("Template_blatt.doc"));
    QFile copied(main.DataDir + QStringLiteral("Lessons/MEIER/") + rows.front().ident + QStringLiteral("/Template_blatt.doc"));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("Arbeitsblatt"));

    // "Beenden" closes the lesson window, and the extras window stops waiting.
    QVERIFY(main.Extras.isWaiting());
    clickOn(window->findChild<QPushButton*>(QStringLiteral("EndButton")));
    QTRY_VERIFY(!window->isVisible());
    QTRY_VERIFY(!main.Extras.isWaiting());
}

void LessonWindowsX11Test::chooserShowsTheRoomsProgramsWithIcons()
{
    TMainObject& main = form->mainObject();
    // A program tree as a pupil PC sends it: one profile, one shortcut, the folder icon and one more.
    TreeList tree;
    TreeNode& profile = tree.rows.emplace_back();
    profile.values = {"schueler", "", "/home/schueler", "{A}", "0"};
    TreeNode& shortcut = profile.addChild();
    shortcut.values = {"Writer", "/usr/bin/lowriter", "/home/schueler/Writer.desktop", "{B}", "1"};
    shortcut.imageIndex = 1;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray ico;
    {
        QBuffer buffer(&ico);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "ico"));
    }
    // The same icon whose picture header claims 4096 by 4096 pixels: not decoded.
    QByteArray hugeIco = ico;
    const quint32 picture = qFromLittleEndian<quint32>(hugeIco.constData() + 18);
    QVERIFY(hugeIco.mid(picture, 4) != "\x89PNG");
    qToLittleEndian<quint32>(4096, hugeIco.data() + picture + 4);
    qToLittleEndian<quint32>(8192, hugeIco.data() + picture + 8);
    QVERIFY(!ProgramIcons::decode(ico).isNull());
    QVERIFY(ProgramIcons::decode(hugeIco).isNull());
    TKvStreams container;
    container.AddStream("TREE", TreeListStream::write(tree));
    container.AddStream("0", ico.toStdString());
    container.AddStream("1", ico.toStdString());
    container.AddStream("2", "no icon");
    container.AddStream("3", ico.toStdString());
    QDir().mkpath(main.DataBaseDir);
    container.SaveToFile((main.DataBaseDir + QStringLiteral("/Raum 1.prg")).toStdString());
    test::seed::programTree(main.Connection(), QStringLiteral("Raum 1"));

    auto* chooser = new TLessonPrgSearchDlg(main);
    QPointer<TLessonPrgSearchDlg> alive(chooser);
    chooser->ChoosePrograms(true);
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    QCOMPARE(chooser->logic().icons().size(), std::size_t(4));
    QCOMPARE(ProgramIcons::imageList(chooser->logic().icons()).size(), 2);
    QTreeWidgetItem* writer = chooser->item({0, 0});
    QVERIFY(writer);
    QVERIFY(!writer->icon(0).isNull());
    QCOMPARE(writer->checkState(1), Qt::Unchecked);
    QVERIFY(!(chooser->item({0})->flags() & Qt::ItemIsUserCheckable) || chooser->item({0})->data(1, Qt::CheckStateRole).isNull());
    auto* view = chooser->findChild<QTreeWidget*>(QStringLiteral("Tree"));
    // The profile folders stand out (bold, yellow) and can still be read on the list's white.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const QColor folderText = chooser->item({0})->foreground(0).color();
    const QColor base = view->palette().color(QPalette::Base);
    const qreal contrast = (std::max(luminance(folderText), luminance(base)) + 0.05)
        / (std::min(luminance(folderText), luminance(base)) + 0.05);
    QVERIFY2(contrast >= 3.0, qPrintable(folderText.name() + QStringLiteral(" on ") + base.name()));
    QVERIFY(chooser->item({0})->font(0).bold());
    const QRect cell = view->visualItemRect(writer);
    const int checkX = view->header()->sectionViewportPosition(1) + 10;
    clickOn(view->viewport(), QPoint(checkX, cell.center().y()));
    QTRY_COMPARE(writer->checkState(1), Qt::Checked);
    QVERIFY(chooser->logic().isChecked({0, 0}));
    clickOn(chooser->findChild<QPushButton*>(QStringLiteral("TakeButton")));
    QTRY_VERIFY(!alive);
}

void LessonWindowsX11Test::seedLessonToDistribute()
{
    if (db::Lessons(db()).lesson(Lesson))
        return;
    db::LessonRow lesson;
    lesson.ident = Lesson;
    lesson.userId = Teacher;
    lesson.sign = QStringLiteral("Bruchrechnen");
    lesson.time = 30;
    lesson.autoStop = true;
    lesson.isTemplate = true;
    lesson.worksheet = QStringLiteral("Template_blatt.doc");
    lesson.restriction = QStringLiteral("0100000000000000000000");
    lesson.themeTypeIdent = Area;
    test::seed::lesson(db(), lesson);
    test::seed::schoolClass(db(), QStringLiteral("{40000000-0000-0000-0000-000000000005}"), QStringLiteral("5a"));
    test::seed::schoolClass(db(), Class7b, QStringLiteral("7b"));
    for (int n = 1; n <= 3; ++n)
        test::seed::client(db(), QStringLiteral("{50000000-0000-0000-0000-00000000000%1}").arg(n),
            QStringLiteral("PC0%1").arg(n), QStringLiteral("Raum 1"));
}

bool LessonWindowsX11Test::editDistribution(
    int mode, const QString& distribution, const std::function<void(TLessonExplorerDlg&)>& teacher)
{
    QTimer::singleShot(0, this, [&] {
        TLessonExplorerDlg* dialog = nullptr;
        if (QTest::qWaitFor([&] { return (dialog = visibleTopLevel<TLessonExplorerDlg>()) != nullptr; })
            && QTest::qWaitForWindowActive(dialog))
            teacher(*dialog);
        else
            QTest::qFail("the distribution dialog did not come up", __FILE__, __LINE__);
        if (TLessonExplorerDlg* left = visibleTopLevel<TLessonExplorerDlg>())
            left->reject();
    });
    return lessons->EditDistribution(mode, distribution, Lesson);
}

void LessonWindowsX11Test::distributionChosenInTheDialogIsStored()
{
    seedLessonToDistribute();
    const bool saved = editDistribution(1, {}, [](TLessonExplorerDlg& dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Aufgabenverteilung"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("HeaderLabel"))->text(), QStringLiteral("Neuanlage...  "));
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("NewButton"))->isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label13"))->text(), QStringLiteral("blatt.doc"));

        auto* classes = dialog.findChild<QComboBox*>(QStringLiteral("ClassBox"));
        QCOMPARE(classes->currentText(), QStringLiteral("5a"));
        clickOn(classes);
        QTRY_VERIFY(classes->view()->isVisible());
        xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE(classes->currentText(), QStringLiteral("7b"));

        auto* time = dialog.findChild<QSpinBox*>(QStringLiteral("TimeEdit"));
        QCOMPARE(time->value(), 30);
        typeInto(time, QStringLiteral("50"));
        QTRY_COMPARE(time->value(), 50);

        auto* autoStop = dialog.findChild<QCheckBox*>(QStringLiteral("AutoStopBox"));
        QVERIFY(autoStop->isChecked());
        clickOn(autoStop, QPoint(8, autoStop->height() / 2));
        QTRY_VERIFY(!autoStop->isChecked());

        clickOn(dialog.findChild<QPushButton*>(QStringLiteral("ApplyButton")));
        QTRY_VERIFY(!dialog.isVisible());
    });
    QVERIFY(saved);
    QCOMPARE(prompt.errors, QStringList());
    const QString ident =
        db::Database::text(db().scalar(QStringLiteral("SELECT LES_IDENT FROM LESSONEXPLOR WHERE LES_TIME = 50")));
    const auto stored = db::Distributions(db()).record(ident);
    QVERIFY(stored);
    QCOMPARE(stored->lesson.time, 50);
    QVERIFY(!stored->lesson.autoStop);
    QCOMPARE(stored->classIndex, Class7b);
    QCOMPARE(stored->roomIndex, QStringLiteral("Raum 1"));
    QCOMPARE(stored->lesson.restriction, QStringLiteral("0100000000000000000000"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLORCLIENT WHERE LEC_INDEX_EXPLOR = ?"), {ident})
                 .toInt(),
        3);
}

void LessonWindowsX11Test::cancelledDistributionStoresNothing()
{
    seedLessonToDistribute();
    const auto typeTimeAndCancel = [](TLessonExplorerDlg& dialog) {
        auto* time = dialog.findChild<QSpinBox*>(QStringLiteral("TimeEdit"));
        typeInto(time, QStringLiteral("12"));
        QTRY_COMPARE(time->value(), 12);
        clickOn(dialog.findChild<QPushButton*>(QStringLiteral("CancelButton")));
        QTRY_VERIFY(!dialog.isVisible());
    };
    const auto distributions = [this] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLOR")).toInt(); };
    const int before = distributions();
    QVERIFY(!editDistribution(1, {}, typeTimeAndCancel));
    QCOMPARE(distributions(), before);

    QVERIFY(editDistribution(1, {}, [](TLessonExplorerDlg& dialog) {
        clickOn(dialog.findChild<QPushButton*>(QStringLiteral("ApplyButton")));
        QTRY_VERIFY(!dialog.isVisible());
    }));
    QCOMPARE(distributions(), before + 1);
    const QString ident = db::Database::text(db().scalar(QStringLiteral("SELECT LES_IDENT FROM LESSONEXPLOR")));
    const int time = db::Distributions(db()).record(ident)->lesson.time;
    QVERIFY(!editDistribution(2, ident, typeTimeAndCancel));
    QCOMPARE(db::Distributions(db()).record(ident)->lesson.time, time);
}

int main(int argc, char** argv)
{
    std::unique_ptr<testing::XvfbServer> display;
    std::unique_ptr<testing::X11WindowManager> windowManager;
    try {
        display = std::make_unique<testing::XvfbServer>(1280, 1024, 210, 219);
        windowManager = std::make_unique<testing::X11WindowManager>(display->name(), "openbox");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no Xvfb or window manager: %s\n", error.what());
        return 77;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    LessonWindowsX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "LessonWindowsX11Test.moc"
