// The windows of the programs on the pupil PCs, offscreen: the clients window offers the
// administrator's actions to the administrator only and opens the viewer with the room's rows and
// icons; the progress window follows the request; "Laufende Anwendungen" shows its logic's rows
// with their icons and kills the focused one.
#include "master/core/TMainObject.h"
#include "master/core/server/ProgramTreeFile.h"
#include "master/core/server/ProgramTreeRequest.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/ProgramTreeFiles.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"
#include "master/ui/admin/TReadRegisterDlg.h"
#include "master/ui/admin/TRegApplicationDlg.h"
#include "master/ui/admin/TRegClientsGridDlg.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "master/ui/screens/TRunningAppsDlg.h"
#include "platform/testing/RecordingProgramStarter.h"

#include "common/AtomicFile.h"
#include "common/BlockParser.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::MasterFixture;

namespace {

const QString Pc1 = QStringLiteral("{00000000-0000-0000-0000-0000000000C1}");
const QString Room = QStringLiteral("Raum A");
const QString PupilAddress = QStringLiteral("127.0.0.91");
using Item = TZEMADODBGrid::PopUpItem;

} // namespace

class ProgramWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        fixture = std::make_unique<MasterFixture>(nullptr);
        fixture->main.DataDir = fixture->home.filePath(QStringLiteral("Daten/"));
        fixture->main.BasePort = test::portOfThisProcess(45500);
        fixture->main.SignedInUser.USR_LOGINNAME = QStringLiteral("CHEF");
        test::seed::client(fixture->db(), Pc1, QStringLiteral("PC01"), Room);
        const TreeList tree = test::shortcutTree("anna", {{"Editor", "/usr/bin/notepad", 1}});
        writeFileAtomically(QFile::encodeName(ProgramTreeFile::path(fixture->main.DataBaseDir, Room)).toStdString(),
                            test::programTreeBytes(tree, 2));
    }
    void cleanup() { fixture.reset(); }

    void clientsWindowOffersTheAdministratorsActionsToHimOnly()
    {
        for (const bool administrator : {false, true}) {
            fixture->main.SignedInUser.USR_IDENT = administrator ? fixture->main.AdminIdent : QStringLiteral("{A}");
            TRegClientsGridDlg window(fixture->main, starter);
            window.show();
            window.ShowClients();
            QCOMPARE(window.grid().currentRow() >= 0, true);
            QCOMPARE(window.findChild<QPushButton*>("DeleteButton")->isEnabled(), administrator);
            QCOMPARE(window.findChild<QPushButton*>("ProgramsButton")->isEnabled(), administrator);
            QCOMPARE(window.grid().popUpAction(Item::Delete)->isVisible(), administrator);
            QCOMPARE(window.grid().popUpAction(Item::New)->isVisible(), administrator);
            QVERIFY(window.grid().popUpAction(Item::Edit)->isVisible());
            QCOMPARE(window.grid().popUpAction(Item::New)->text(), QStringLiteral("Programme registrieren"));
            QCOMPARE(window.grid().popUpAction(Item::Edit)->text(), QStringLiteral("Registrierungen ansehen"));
        }
    }

    void viewerShowsTheRoomsTreeWithIcons()
    {
        fixture->main.SignedInUser.USR_IDENT = fixture->main.AdminIdent;
        TRegClientsGridDlg window(fixture->main, starter);
        window.show();
        window.ShowClients();
        window.grid().runPopUp(Item::Edit);
        QTRY_VERIFY(window.viewer() && window.viewer()->isVisible());
        auto* tree = window.viewer()->findChild<QTreeWidget*>("Tree");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* profile = tree->topLevelItem(0);
        QCOMPARE(profile->text(0), QStringLiteral("anna"));
        QVERIFY(profile->font(0).bold());
        QTreeWidgetItem* editor = profile->child(0)->child(0);
        QCOMPARE(editor->text(0), QStringLiteral("Editor"));
        QCOMPARE(editor->text(1), QStringLiteral("/usr/bin/notepad"));
        QVERIFY(!editor->icon(0).isNull());
        QVERIFY(tree->isColumnHidden(2) && tree->isColumnHidden(3));
        window.viewer()->findChild<QPushButton*>("CloseButton")->click();
        QTRY_VERIFY(!window.viewer());
    }

    void progressWindowFollowsTheRequest()
    {
        fixture->main.SignedInUser.USR_IDENT = fixture->main.AdminIdent;
        test::FakePupil pupil(PupilAddress, quint16(fixture->main.Ports().IPClient));
        test::seed::signedIn(fixture->db(), {Pc1, {}, Room, QStringLiteral("PC01"), PupilAddress, {}});
        TRegClientsGridDlg window(fixture->main, starter);
        window.show();
        window.ShowClients();
        window.findChild<QPushButton*>("ProgramsButton")->click();
        TReadRegisterDlg& progress = window.progressWindow();
        QVERIFY(progress.isVisible());
        QCOMPARE(progress.roomText(), QStringLiteral("Raum A / PC01"));
        emit fixture->main.Events.programTreeStatus(CollectingStatusText);
        QCOMPARE(progress.statusText(), CollectingStatusText);
        emit fixture->main.Events.programTreeFinished();
        QVERIFY(!progress.isVisible());
    }

    void runningAppsShowsItsRowsAndKillsTheFocusedOne()
    {
        test::FakePupil pupil(PupilAddress, quint16(fixture->main.Ports().IPClient));
        TreeList list;
        list.addRow("/usr/lib/systemd/systemd");
        list.addRow("/usr/bin/notepad");
        pupil.answerWith(QByteArray::fromStdString(encodeBlock(TreeListStream::write(list))));
        TRunningAppsDlg dialog(fixture->main);
        dialog.logic().OpenRunningApps(PupilAddress, Room, QStringLiteral("Raum A / PC01"));
        QTRY_VERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>("Label3")->text(), PupilAddress);
        QCOMPARE(dialog.findChild<QLabel*>("Label4")->text(), QStringLiteral("Raum A / PC01"));
        auto* tree = dialog.findChild<QTreeWidget*>("Tree");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Editor"));
        QVERIFY(!tree->topLevelItem(0)->icon(0).isNull());
        dialog.findChild<QCheckBox*>("CheckBox1")->click();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("systemd"));
        QCOMPARE(dialog.findChild<QPushButton*>("RefreshButton")->text(), QStringLiteral("Aktualisieren"));

        tree->setCurrentItem(tree->topLevelItem(1));
        fixture->prompt.answer = false;
        dialog.findChild<QPushButton*>("KillButton")->click();
        QCOMPARE(fixture->prompt.questions, QStringList{TRunningAppsLogic::killQuestion(QStringLiteral("Editor"))});
        dialog.findChild<QPushButton*>("CloseButton")->click();
        QVERIFY(!dialog.isVisible());
    }

private:
    std::unique_ptr<MasterFixture> fixture;
    testing::RecordingProgramStarter starter;
};

QTEST_MAIN(ProgramWindowsTest)
#include "ProgramWindowsTest.moc"
