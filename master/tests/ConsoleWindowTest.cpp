// The classroom console's window on the offscreen platform: its components are found by the
// system's names, show what the logic holds and hand the teacher's clicks to it.
#include "master/ui/console/TActiveConnectDlg.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/TestPorts.h"
#include "master/tests/support/Seed.h"

#include <QComboBox>
#include <QPushButton>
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

} // namespace

class ConsoleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheTreeAndAppliesTheTicks();
};

void ConsoleWindowTest::showsTheTreeAndAppliesTheTicks()
{
    test::MasterFixture fixture(nullptr);
    fixture.main.SignedInUser.USR_IDENT = Session;
    fixture.main.BasePort = BasePort;
    db::Database& db = fixture.db();
    test::seed::profile(db, Profile, QStringLiteral("Klasse 7a"), Session);
    test::seed::client(db, PcIdent, QStringLiteral("PC01"));
    test::seed::member(db, Profile, PcIdent);
    test::seed::signedIn(db, {.clientIdent = PcIdent, .address = PcAddress, .userName = QStringLiteral("anna")});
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

QTEST_MAIN(ConsoleWindowTest)
#include "ConsoleWindowTest.moc"
