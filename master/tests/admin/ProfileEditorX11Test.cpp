// The restriction profile editor end to end on a private Xvfb under openbox, driven with xdotool
// as a teacher would: "Profil neu" in the classroom console, a name, some switches, programs
// chosen from the room's tree, pupil PCs assigned, "Schließen" and Yes. The console then lists
// the profile and its programs with their icons, and "Startmenü ersetzen" sends a fake pupil PC
// the programs' links. The questions are real message boxes.
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/ProgramTreeDelivery.h"
#include "master/tests/support/PupilProfiles.h"
#include "master/tests/support/TestPorts.h"
#include "master/tests/support/Xdotool.h"
#include "master/ui/QtUserPrompt.h"
#include "master/ui/admin/ProfileWindows.h"
#include "master/ui/admin/TAppChoiceDlg.h"
#include "master/ui/admin/TGroupUsersDlg.h"
#include "master/ui/admin/TRouleDlg.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "master/ui/console/TActiveConnectDlg.h"

#include "platform/testing/RecordingProgramStarter.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/testing/XvfbServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <QWindow>

#include <algorithm>
#include <memory>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::click;
using varnel::master::test::clickAt;
using varnel::master::test::xdotool;

namespace {

// This program's ports: 42500 to 42649.
const int BasePort = 42500 + int(test::portOfThisProcess(0) % 15) * 10;
const QString MasterAddress = QStringLiteral("127.0.0.195");
const QString ScanAddress = QStringLiteral("127.0.0.196");
const QString PupilAddress = QStringLiteral("127.0.0.197");
const QString Teacher = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QString PcA = QStringLiteral("{A3000000-0000-0000-0000-000000000001}");
const QString PcB = QStringLiteral("{A3000000-0000-0000-0000-000000000002}");

// A check box is clicked on its box: a wide one does not take clicks beside its caption.
void clickCheckBox(const QCheckBox* box)
{
    clickAt(box, QPoint(8, box->height() / 2));
}

// Ticks a check cell as a teacher does with the keyboard: a click on the cell, then Space.
void tick(QTreeWidget* tree, QTreeWidgetItem* item, int column)
{
    const QHeaderView* header = tree->header();
    clickAt(tree->viewport(), QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                  tree->visualItemRect(item).center().y()));
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
}

// Answers the next question box with "Yes", clicked like a teacher. A timer looks for the box
// without waiting in between, so it also runs inside the box's own loop; a box left unanswered
// for ten seconds is cancelled, so a missed click fails the test instead of hanging it.
void answerYesSoon()
{
    auto* poll = new QTimer;
    auto ticks = std::make_shared<int>(0);
    auto clicked = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, [poll, ticks, clicked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const bool shown = box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed();
        if (++*ticks > 100 || (*clicked && !shown)) {
            if (shown)
                box->reject();
            poll->stop();
            poll->deleteLater();
        } else if (shown && *ticks % 10 == 1) {
            *clicked = true;
            click(box->button(QMessageBox::Yes));
        } else if (!shown) {
            *ticks = std::min(*ticks, 1);
        }
    });
    poll->start(100);
}

} // namespace

class ProfileEditorX11Test : public QObject {
    Q_OBJECT

private slots:
    void newProfileReachesTheConsoleAndThePupil();
};

void ProfileEditorX11Test::newProfileReachesTheConsoleAndThePupil()
{
    QTemporaryDir home;
    QtUserPrompt prompt;
    TMainObject main(home.path(), prompt);
    main.LoadSettings();
    main.DataBaseDir = home.filePath(QStringLiteral("Daten/Default"));
    main.DataDir = home.filePath(QStringLiteral("Daten/"));
    main.BasePort = BasePort;
    main.OpenDatabase();
    main.SignedInUser.USR_IDENT = Teacher;
    main.SignedInUser.USR_LOGINNAME = QStringLiteral("MEIER");
    test::deliverProgramTree(main, MasterAddress, ScanAddress, PcB, QStringLiteral("Raum 1"), test::programTreeContainer());
    test::seed::client(main.Connection(), PcA, QStringLiteral("PC01"));
    test::seed::client(main.Connection(), PcB, QStringLiteral("PC02"));
    test::seed::signedIn(main.Connection(), {.clientIdent = PcA, .createStamp = {}, .room = QStringLiteral("Raum 1"),
                                                .clientSign = QStringLiteral("PC01"), .address = PupilAddress,
                                                .userName = QStringLiteral("anna")});
    test::FakePupil pupil(PupilAddress, quint16(BasePort + 5));
    QVERIFY(pupil.isListening());

    testing::RecordingProgramStarter starter;
    QStringList helpTopics;
    ProfileWindows profiles(main, starter, [&] {
        return ProfileWindows::HelpOpener([&](const QString& topic) { helpTopics << topic; });
    });
    TActiveConnectDlg console(main);
    console.resize(1000, 700);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    auto* roules = console.findChild<QComboBox*>(QStringLiteral("RouleBox"));
    QCOMPARE(roules->currentText(), QStringLiteral("Ohne Gruppenzuordnung"));

    // "Profil neu": the editor in mode 1.
    click(console.findChild<QPushButton*>(QStringLiteral("ProfileNewButton")));
    QTRY_VERIFY(profiles.editor() && profiles.editor()->isVisible());
    TRouleDlg* editor = profiles.editor();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("StatusLabel"))->text(), QStringLiteral("Neuanlage"));
    QCOMPARE(editor->findChild<QComboBox*>(QStringLiteral("RoomBox"))->currentText(), QStringLiteral("Raum 1"));
    click(editor->findChild<QLineEdit*>(QStringLiteral("Edit1")));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Klasse 8b")});
    QTRY_COMPARE(editor->logic().name(), QStringLiteral("Klasse 8b"));
    for (const char* box : {"CheckBox3", "CheckBox17"})
        clickCheckBox(editor->findChild<QCheckBox*>(QString::fromLatin1(box)));
    QTRY_VERIFY(editor->logic().switchOn(0) && editor->logic().switchOn(14));
    click(editor->findChild<QPushButton*>(QStringLiteral("HelpButton")));
    QTRY_COMPARE(helpTopics, QStringList{QStringLiteral("profileverwalten")});

    // Programs: "Änderungen speichern?" Yes stores the profile, then the room's tree opens.
    answerYesSoon();
    click(editor->findChild<QPushButton*>(QStringLiteral("AddProgramButton")));
    QTRY_VERIFY_WITH_TIMEOUT(profiles.programChoice() && profiles.programChoice()->isVisible(), 10000);
    QCOMPARE(editor->logic().mode(), 2);
    TAppChoiceDlg* choice = profiles.programChoice();
    QVERIFY(QTest::qWaitForWindowExposed(choice));
    QVERIFY(choice->windowState() & Qt::WindowMaximized);
    auto* programTree = choice->findChild<QTreeWidget*>(QStringLiteral("Tree"));
    tick(programTree, choice->itemOf(2), admin::TAppChoiceLogic::OkValue); // Writer
    tick(programTree, choice->itemOf(3), admin::TAppChoiceLogic::OkValue); // Calc
    tick(programTree, choice->itemOf(1), admin::TAppChoiceLogic::OkValue); // a folder: no tick
    QTRY_VERIFY(choice->logic().isChecked(2) && choice->logic().isChecked(3));
    QVERIFY(!choice->logic().isChecked(1));
    QCOMPARE(choice->itemOf(2)->background(0).color(), QColor(Qt::yellow));
    click(choice->findChild<QPushButton*>(QStringLiteral("ApplyButton")));
    QTRY_VERIFY(!profiles.programChoice());
    auto* programList = editor->findChild<QListWidget*>(QStringLiteral("ListView1"));
    QTRY_COMPARE(programList->count(), 2);
    // A signed-in PC reports it could not offer one of them: the editor says so under the program
    // at once, and no more once the report is gone.
    const auto programTexts = [&] {
        QStringList texts;
        for (int i = 0; i < programList->count(); ++i)
            texts << programList->item(i)->text() + QLatin1Char('|') + programList->item(i)->toolTip();
        texts.sort();
        return texts;
    };
    // Named as the room's tree names them; a PC without the entry names it by its file.
    main.MissingPrograms.report(PcA, QStringLiteral("PC01"), PupilAddress, {QStringLiteral("libreoffice-calc")});
    QCOMPARE(programTexts(), (QStringList{"Calc\nfehlt auf PC01|fehlt auf PC01", "Writer|"}));
    // A PC's name is shown as the text it is, never as the markup it looks like.
    const QString markup = QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">");
    main.MissingPrograms.report(PcA, markup, PupilAddress, {QStringLiteral("libreoffice-writer")});
    const QList<QListWidgetItem*> writer = programList->findItems(QStringLiteral("Writer"), Qt::MatchStartsWith);
    QCOMPARE(writer.size(), 1);
    QTextDocument shown;
    shown.setHtml(writer.front()->toolTip());
    QVERIFY(Qt::mightBeRichText(writer.front()->toolTip()));
    QCOMPARE(shown.toPlainText(), QStringLiteral("fehlt auf ") + markup);
    main.MissingPrograms.forgetAddress(PupilAddress);
    QCOMPARE(programTexts(), (QStringList{"Calc|", "Writer|"}));

    // Pupil PCs: the profile is stored, so nothing is asked.
    click(editor->findChild<QPushButton*>(QStringLiteral("AddClientButton")));
    QTRY_VERIFY(test::visibleTopLevel<TGroupUsersDlg>());
    auto* clients = test::visibleTopLevel<TGroupUsersDlg>();
    QVERIFY(QTest::qWaitForWindowExposed(clients));
    auto* clientTree = clients->findChild<QTreeWidget*>(QStringLiteral("Tree"));
    QCOMPARE(clientTree->topLevelItemCount(), 2);
    tick(clientTree, clientTree->topLevelItem(0), TGroupUsersDlg::IsChecked);
    QTRY_VERIFY(clients->logic().rows()[0].assigned);
    click(clients->findChild<QPushButton*>(QStringLiteral("SaveButton")));
    QTRY_VERIFY(!test::visibleTopLevel<TGroupUsersDlg>());
    QTRY_COMPARE(editor->grid().logic().model().dataRows().size(), std::size_t(1));
    // The unsaved name edit survived both sub-dialogs.
    QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("Klasse 8b"));

    // One more switch, then "Schließen" and Yes.
    clickCheckBox(editor->findChild<QCheckBox*>(QStringLiteral("CheckBox5")));
    QTRY_VERIFY(editor->logic().modified());
    answerYesSoon();
    click(editor->findChild<QPushButton*>(QStringLiteral("CloseButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!profiles.editor(), 10000);

    // The console lists the profile, chosen, with its programs and their icons.
    QTRY_COMPARE(roules->currentText(), QStringLiteral("Klasse 8b"));
    auto* consolePrograms = console.findChild<QListWidget*>(QStringLiteral("ListView1"));
    QTRY_COMPARE(consolePrograms->count(), 2);
    QStringList names;
    for (int i = 0; i < consolePrograms->count(); ++i) {
        names << consolePrograms->item(i)->text();
        QVERIFY(!consolePrograms->item(i)->icon().isNull());
    }
    names.sort();
    QCOMPARE(names, (QStringList{"Calc", "Writer"}));

    // "Startmenü ersetzen" for all: the pupil PC gets the programs' links.
    console.logic().UncheckAll();
    console.logic().setChecked(Restriction::ReplaceStartMenu, true);
    click(console.findChild<QPushButton*>(QStringLiteral("ActivateAllButton")));
    QTRY_COMPARE_WITH_TIMEOUT(test::profilesAt(pupil).size(), std::size_t(1), 30000);
    QStringList rows;
    const std::vector<TreeList> received = test::profilesAt(pupil);
    for (const TreeNode& row : received[0].rows)
        rows << QString::fromStdString(row.value(0));
    QVERIFY2(rows.contains(QStringLiteral("/usr/share/applications/libreoffice-writer.desktop"))
            && rows.contains(QStringLiteral("/usr/share/applications/libreoffice-calc.desktop")),
        qPrintable(rows.join(QLatin1Char('|'))));
}

int main(int argc, char** argv)
{
    std::unique_ptr<testing::XvfbServer> display;
    std::unique_ptr<testing::X11WindowManager> windowManager;
    try {
        display = std::make_unique<testing::XvfbServer>(1280, 1024, 200, 209);
        windowManager = std::make_unique<testing::X11WindowManager>(display->name(), "openbox");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no Xvfb with openbox: %s\n", error.what());
        return 77;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ProfileEditorX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProfileEditorX11Test.moc"
