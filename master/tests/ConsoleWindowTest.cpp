// The classroom console's window on the offscreen platform: its components are found by the
// system's names, show what the logic holds and hand the teacher's clicks to it.
#include "master/ui/console/TActiveConnectDlg.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/PupilProfiles.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/TestPorts.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/ShownToolTip.h"

#include "master/ui/console/TDisableTextDlg.h"
#include "master/ui/console/TInternetPropsDlg.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace varnel;
using namespace varnel::master;

namespace {

// A base port per process (49500 to 49990, beside the sign-in test's ports at offset 5).
const int BasePort = 49502 + int(test::portOfThisProcess(0) % 50) * 10;
const QString Session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QString Profile = QStringLiteral("{11111111-0000-0000-0000-000000000001}");
const QString PcIdent = QStringLiteral("{A0000000-0000-0000-0000-000000000001}");
const QString PcAddress = QStringLiteral("127.0.0.130");

// The teacher's profile "Klasse 7a" with PC01, signed in as "anna".
void seedOnePc(test::MasterFixture& fixture)
{
    fixture.main.SignedInUser.USR_IDENT = Session;
    fixture.main.BasePort = BasePort;
    db::Database& db = fixture.db();
    test::seed::profile(db, Profile, QStringLiteral("Klasse 7a"), Session);
    test::seed::client(db, PcIdent, QStringLiteral("PC01"));
    test::seed::member(db, Profile, PcIdent);
    test::seed::signedIn(db, {.clientIdent = PcIdent, .address = PcAddress, .userName = QStringLiteral("anna")});
}

} // namespace

class ConsoleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheTreeAndAppliesTheTicks();
    void quickButtonsAndTheirDialogs();
    void quickButtonsShowWhatThePcsHaveAfterARestart();
    void seatPlanButtonAsksForTheLivePlanOnceOffered();
    void thePcListGetsTheRoomOnceAProfileIsChosen();
    void aPcsWarningsShowOnItsRowAsPlainText();
};

using varnel::master::test::shownText;

// What a PC could not do shows on its row beside the missing programs, as it comes and goes; the
// PC's captions stay the text they are, never markup the PC chose.
void ConsoleWindowTest::aPcsWarningsShowOnItsRowAsPlainText()
{
    test::MasterFixture fixture(nullptr);
    seedOnePc(fixture);
    TActiveConnectDlg window(fixture.main);
    window.show();
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("Tree"));
    QTreeWidgetItem* row = tree->topLevelItem(0);
    QVERIFY(row && row->icon(1).isNull());

    fixture.main.PcWarnings.report(PcIdent, PcAddress, {PcWarning::FirewallUnreachable, PcWarning::LessonRefused});
    QVERIFY(!row->icon(1).isNull());
    QCOMPARE(row->toolTip(1), QStringLiteral("Firewall-Dienst nicht erreichbar\nLektion nicht angenommen: kein Platz"));

    const QString caption = QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\"> & Co");
    fixture.main.MissingPrograms.report(PcIdent, QStringLiteral("PC01"), PcAddress, {caption});
    const QString expected = QStringLiteral("Nicht verfügbar: ") + caption
        + QStringLiteral("\nFirewall-Dienst nicht erreichbar\nLektion nicht angenommen: kein Platz");
    QCOMPARE(shownText(row->toolTip(1)), expected);
    QCOMPARE(shownText(row->toolTip(3)), expected);
    QVERIFY(!row->toolTip(1).contains(QStringLiteral("<img")));

    // A sign-out takes what the PC reported; the agent's end while locked stays for the run.
    fixture.main.PcWarnings.markAgentEndedWhileLocked(PcIdent, QTime(10, 2));
    fixture.main.MissingPrograms.forgetAddress(PcAddress);
    fixture.main.PcWarnings.forgetAddress(PcAddress);
    QCOMPARE(row->toolTip(1), QStringLiteral("Agent beendet, während der PC gesperrt war (1 Mal, zuletzt 10:02)"));
    QVERIFY(!row->icon(1).isNull());
}

// The real window's sizes: with a profile chosen the panel of quick buttons keeps its natural
// height and the tree and the check list take what the window gains; the two message buttons say
// apart what they do.
void ConsoleWindowTest::thePcListGetsTheRoomOnceAProfileIsChosen()
{
    test::MasterFixture fixture(nullptr);
    seedOnePc(fixture);
    TActiveConnectDlg window(fixture.main);
    window.resize(1000, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* topPanel = window.findChild<QWidget*>(QStringLiteral("TopPanel"));
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("Tree"));
    auto* sections = window.findChild<QTreeWidget*>(QStringLiteral("SectionList"));
    QVERIFY(topPanel->isVisible());
    for (const QSize size : {QSize(1000, 640), QSize(1280, 1024)}) {
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
        QCOMPARE(topPanel->height(), topPanel->sizeHint().height());
        QVERIFY2(tree->height() > size.height() - topPanel->height() - 150,
            qPrintable(QStringLiteral("%1: tree %2, panel %3").arg(size.height()).arg(tree->height()).arg(topPanel->height())));
        QVERIFY(sections->height() > tree->height() / 2);
    }

    auto* message = window.findChild<QPushButton*>(QStringLiteral("MessageButton"));
    auto* messageAll = window.findChild<QPushButton*>(QStringLiteral("MessageAllButton"));
    QCOMPARE(message->text(), QStringLiteral("Nachricht senden"));
    QCOMPARE(messageAll->text(), QStringLiteral("Nachricht an alle senden"));
    for (QPushButton* button : {message, messageAll})
        QVERIFY(button->width() >= button->sizeHint().width());
}

void ConsoleWindowTest::seatPlanButtonAsksForTheLivePlanOnceOffered()
{
    test::MasterFixture fixture(nullptr);
    TActiveConnectDlg window(fixture.main);
    auto* seatPlan = window.findChild<QPushButton*>(QStringLiteral("SeatPlanButton"));
    QVERIFY(seatPlan && !seatPlan->isEnabled());
    QSignalSpy asked(&window, &TActiveConnectDlg::seatPlanRequested);
    window.offerSeatPlan(true);
    seatPlan->click();
    QCOMPARE(asked.size(), 1);
}

void ConsoleWindowTest::showsTheTreeAndAppliesTheTicks()
{
    test::MasterFixture fixture(nullptr);
    seedOnePc(fixture);
    test::FakePupil pupil(PcAddress, quint16(BasePort + 5));

    TActiveConnectDlg window(fixture.main);
    window.show();
    auto* roules = window.findChild<QComboBox*>(QStringLiteral("RouleBox"));
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("Tree"));
    auto* sections = window.findChild<QTreeWidget*>(QStringLiteral("SectionList"));
    auto* topPanel = window.findChild<QWidget*>(QStringLiteral("TopPanel"));
    QVERIFY(roules && tree && sections && topPanel);
    QCOMPARE(roules->count(), 2);
    QCOMPARE(roules->itemText(0), QStringLiteral("Klasse 7a"));
    // The box shows the profile whose clients the tree lists.
    QCOMPARE(roules->currentIndex(), 0);
    QCOMPARE(roules->currentText(), QStringLiteral("Klasse 7a"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("PC01"));
    QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("anna"));
    QVERIFY(tree->topLevelItem(0)->isSelected());
    // What the PC reports it cannot offer shows on its row as it arrives, and goes with the report.
    QVERIFY(tree->topLevelItem(0)->toolTip(1).isEmpty() && tree->topLevelItem(0)->icon(1).isNull());
    fixture.main.MissingPrograms.report(PcIdent, QStringLiteral("PC01"), PcAddress, {QStringLiteral("Gimp"), QStringLiteral("LibreOffice Calc")});
    QCOMPARE(tree->topLevelItem(0)->toolTip(1), QStringLiteral("Nicht verfügbar: Gimp, LibreOffice Calc"));
    QCOMPARE(tree->topLevelItem(0)->toolTip(3), tree->topLevelItem(0)->toolTip(1));
    QVERIFY(!tree->topLevelItem(0)->icon(1).isNull());
    fixture.main.MissingPrograms.forgetAddress(PcAddress);
    QVERIFY(tree->topLevelItem(0)->toolTip(1).isEmpty() && tree->topLevelItem(0)->icon(1).isNull());

    // Four sections of 4, 5, 6 and 7 items with the captions of the flags table; "Taskbar" is section 1.
    QCOMPARE(sections->topLevelItemCount(), 4);
    QCOMPARE(sections->topLevelItem(1)->text(0), QStringLiteral("Taskbar"));
    QTreeWidgetItem* altF4 = sections->topLevelItem(0)->child(1);
    QCOMPARE(altF4->text(0), QStringLiteral("Alt + F4"));
    altF4->setCheckState(0, Qt::Checked);
    QVERIFY(window.logic().isChecked(Restriction::AltF4));

    window.findChild<QPushButton*>(QStringLiteral("ActivateButton"))->click();
    QCOMPARE(tree->topLevelItem(0)->text(3), QStringLiteral("individuell"));
    QTRY_COMPARE(pupil.connections().size(), std::size_t(1));

    // The window follows the request workers' sign-outs.
    emit fixture.main.Events.addressSignedOut(PcAddress);
    QCOMPARE(tree->topLevelItem(0)->text(2), QString());

    // The clients without a profile: the top panel goes.
    roules->setCurrentIndex(1);
    emit roules->activated(1);
    QVERIFY(topPanel->isHidden());
    QCOMPARE(tree->topLevelItemCount(), 0);
}

void ConsoleWindowTest::quickButtonsAndTheirDialogs()
{
    test::MasterFixture fixture(nullptr);
    seedOnePc(fixture);
    test::FakePupil pupil(PcAddress, quint16(BasePort + 5));
    QFile buttons(fixture.home.filePath(QStringLiteral("VarnelButtons.INI")));
    QVERIFY(buttons.open(QIODevice::WriteOnly));
    buttons.write("[F1]\r\nCaption=Alles zu\r\nHint=Sperrt alles\r\nRestrict=1111\r\n");
    buttons.close();

    TActiveConnectDlg window(fixture.main);
    window.show();
    auto* f1 = window.findChild<QPushButton*>(QStringLiteral("F1Button"));
    auto* f2 = window.findChild<QPushButton*>(QStringLiteral("F2Button"));
    QVERIFY(f1 && f2);
    QCOMPARE(f1->text(), QStringLiteral("Alles zu"));
    QCOMPARE(f1->toolTip(), QStringLiteral("Sperrt alles"));
    QCOMPARE(f2->text(), QString());

    f1->click();
    QVERIFY(f1->isChecked());
    QVERIFY(window.logic().quickButtons()[0]);
    QVERIFY(window.logic().isChecked(Restriction::AltF4));
    QTRY_COMPARE(pupil.connections().size(), std::size_t(1));
    f1->click();
    QVERIFY(!f1->isChecked());

    // The two dialogs are made once, with the window.
    QCOMPARE(window.findChildren<TDisableTextDlg*>().size(), 1);
    QCOMPARE(window.findChildren<TInternetPropsDlg*>().size(), 1);
    auto* lockText = window.findChild<TDisableTextDlg*>();
    fixture.main.Disabletext = QStringLiteral("Pause");
    window.findChild<QPushButton*>(QStringLiteral("LockScreenButton"))->click();
    QVERIFY(lockText->isVisible());
    auto* edit = lockText->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QCOMPARE(edit->text(), QStringLiteral("Pause"));
    edit->setText(QStringLiteral("Bitte zuhören"));
    lockText->findChild<QPushButton*>(QStringLiteral("ActivateButton"))->click();
    QCOMPARE(fixture.main.Disabletext, QStringLiteral("Bitte zuhören"));
    QTRY_COMPARE(pupil.connections().size(), std::size_t(3));
    QVERIFY(window.logic().isChecked(Restriction::Screen));
}

// The buttons of a fresh install ("PC's sperren" locks the screens, F3 adds nothing). What the
// buttons and the "Profil" column show comes from the stored restrictions: an empty button put out
// again leaves the lock's name, and a console started again shows the lock lit, whose one click
// lifts it.
void ConsoleWindowTest::quickButtonsShowWhatThePcsHaveAfterARestart()
{
    test::MasterFixture fixture(nullptr);
    seedOnePc(fixture);
    test::FakePupil pupil(PcAddress, quint16(BasePort + 5));
    QuickButtonSettings::writeDefaultsWhenMissing(fixture.home.filePath(QuickButtonSettings::FileName));
    const auto lastFlags = [&] {
        const std::vector<TreeList> profiles = test::profilesAt(pupil);
        return profiles.empty() ? QString() : QString::fromStdString(profiles.back().rows.at(3).value(0));
    };
    const QString locked = test::flagsWith({Restriction::Screen});
    {
        TActiveConnectDlg window(fixture.main);
        window.show();
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("Tree"));
        auto* f1 = window.findChild<QPushButton*>(QStringLiteral("F1Button"));
        auto* f3 = window.findChild<QPushButton*>(QStringLiteral("F3Button"));
        QCOMPARE(f1->text(), QStringLiteral("PC's sperren"));
        f1->click();
        QTRY_COMPARE(lastFlags(), locked);
        QVERIFY(f1->isChecked());
        QCOMPARE(tree->topLevelItem(0)->text(3), QStringLiteral("PC's sperren"));
        f3->click();
        QVERIFY(f3->isChecked());
        f3->click();
        QVERIFY(!f3->isChecked());
        QTRY_COMPARE(test::profilesAt(pupil).size(), std::size_t(3));
        QCOMPARE(lastFlags(), locked);
        QVERIFY(f1->isChecked());
        QCOMPARE(tree->topLevelItem(0)->text(3), QStringLiteral("PC's sperren"));
    }

    // The console starts again: the PC is still locked.
    TActiveConnectDlg window(fixture.main);
    window.show();
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("Tree"));
    auto* f1 = window.findChild<QPushButton*>(QStringLiteral("F1Button"));
    QVERIFY(f1->isChecked());
    QCOMPARE(tree->topLevelItem(0)->text(3), QStringLiteral("PC's sperren"));
    QVERIFY(window.logic().isChecked(Restriction::Screen));
    f1->click();
    QTRY_COMPARE(test::profilesAt(pupil).size(), std::size_t(4));
    QCOMPARE(lastFlags(), test::flagsWith({}));
    QVERIFY(!f1->isChecked());
    QCOMPARE(tree->topLevelItem(0)->text(3), QString());
}

QTEST_MAIN(ConsoleWindowTest)
#include "ConsoleWindowTest.moc"
