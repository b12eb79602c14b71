// The lesson view's frame, offscreen, on SQLite and on PostgreSQL: its columns and level colours,
// the menu and buttons each row offers online and offline, the items handed on as tools, the
// distribution dialog reached through the buttons, and the focus kept across a reload.
#include "master/core/lessons/LessonResultsTools.h"
#include "master/core/lessons/TLessonProvideLogic.h"
#include "master/tests/support/DistributedLesson.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"
#include "master/ui/lessons/TLessonProvideDlg.h"
#include "platform/testing/RecordingDocumentOpener.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::lessons;
using varnel::master::test::MasterFixture;
namespace seed = varnel::master::test::seed;

namespace {

using seed::DistributedLesson;
const QString Area = DistributedLesson::Area;
const QString Lesson = DistributedLesson::Lesson;
const QString Distribution = DistributedLesson::Distribution;
const QString Online = QStringLiteral("{60000000-0000-0000-0000-000000000001}");
const QString Offline = QStringLiteral("{60000000-0000-0000-0000-000000000002}");

} // namespace

class LessonViewFrameTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheColumnsColoursAndStates();
    void eachRowOffersItsItemsAndButtons();
    void toolsAreHandedOnWithTheirRow();
    void theDistributionDialogIsReachedAndTheFocusKept();
    void deletingADistributionReturnsToItsLesson();

private:
    QTreeWidget* tree() const { return frame->findChild<QTreeWidget*>(QStringLiteral("Tree")); }
    QPushButton* button(const char* name) const { return frame->findChild<QPushButton*>(QLatin1String(name)); }
    int positionOf(const QString& ident) const;
    // Which of the menu's items and the three buttons are enabled, in a fixed order.
    QString offered() const;

    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<TLessonProvideLogic> logic;
    std::unique_ptr<TLessonProvideDlg> frame;
};

void LessonViewFrameTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    fixture->useDataFolder(QStringLiteral("MEIER"));
    fixture->main.SignedInUser.USR_IDENT = DistributedLesson::Teacher;
    db::Database& db = fixture->db();
    seed::distributedLesson(db);
    const QString online = QStringLiteral("{50000000-0000-0000-0000-000000000001}");
    const QString offline = QStringLiteral("{50000000-0000-0000-0000-000000000002}");
    seed::client(db, online, QStringLiteral("PC01"));
    seed::client(db, offline, QStringLiteral("PC02"));
    seed::distributedLessonPupil(db, Online, online, 2, QStringLiteral("Anna"), QStringLiteral("Berg"));
    seed::distributedLessonPupil(db, Offline, offline);
    seed::signedIn(db, {online, db::currentStamp(), QStringLiteral("Raum 1"), QStringLiteral("PC01"),
                           QStringLiteral("127.0.7.1"), {}});
    logic = std::make_unique<TLessonProvideLogic>(fixture->main);
    frame = std::make_unique<TLessonProvideDlg>(*logic);
    frame->resize(900, 400);
    frame->show();
    frame->OpenLessonView();
}

void LessonViewFrameTest::cleanup()
{
    frame.reset();
    logic.reset();
    fixture.reset();
}

int LessonViewFrameTest::positionOf(const QString& ident) const
{
    for (std::size_t i = 0; i < logic->rows().size(); ++i)
        if (logic->rows()[i].ident == ident)
            return int(i);
    return -1;
}

QString LessonViewFrameTest::offered() const
{
    QStringList on;
    for (const char* item : {"Neue Verteilung erstellen", "Verteilung bearbeiten", "Verteilung löschen",
             "Aufgabe verteilen", "Aufgabe einsammeln", "Erneut freigeben", "Ergebnisse", "Erweitert"})
        if (frame->action(QString::fromUtf8(item))->isEnabled())
            on << QString::fromUtf8(item);
    for (const char* name : {"NewButton", "ChangeButton", "DeleteButton"})
        if (button(name)->isEnabled())
            on << QString::fromLatin1(name);
    for (const char* always : {"Baum expandieren", "Baum minimieren", "Aktualisieren"})
        if (!frame->action(QString::fromUtf8(always))->isEnabled())
            on << QStringLiteral("no ") + QString::fromUtf8(always);
    return on.join(QStringLiteral(", "));
}

void LessonViewFrameTest::showsTheColumnsColoursAndStates()
{
    QTreeWidget* view = tree();
    QCOMPARE(view->headerItem()->text(TLessonProvideDlg::Sign), QStringLiteral("Sachgebiete / Aufgaben / Verteilungen"));
    QCOMPARE(view->headerItem()->text(TLessonProvideDlg::Student), QStringLiteral("Angemeldet"));
    QCOMPARE(view->headerItem()->text(TLessonProvideDlg::ConnectStatusBmp), QStringLiteral("Status"));
    QCOMPARE(view->headerItem()->text(TLessonProvideDlg::WorkStatusBmp), QStringLiteral("Aufgabe"));
    for (int hidden : {TLessonProvideDlg::IDent, TLessonProvideDlg::ConnectIP, TLessonProvideDlg::RoomID,
             TLessonProvideDlg::RoomSign, TLessonProvideDlg::ClassID, TLessonProvideDlg::ClassSign})
        QVERIFY(view->isColumnHidden(hidden));

    view->expandAll();
    QTreeWidgetItem* area = view->topLevelItem(0);
    QTreeWidgetItem* lesson = area->child(0);
    QTreeWidgetItem* distribution = lesson->child(0);
    QTreeWidgetItem* online = distribution->child(0);
    QTreeWidgetItem* offline = distribution->child(1);
    const std::pair<QTreeWidgetItem*, QColor> colours[] = {{area, QColor(198, 198, 255)}, {lesson, QColor(210, 255, 210)},
        {distribution, QColor(251, 255, 204)}, {online, QColor(255, 217, 217)}};
    for (const auto& [item, colour] : colours)
        for (int column = 0; column < view->columnCount(); ++column) {
            QCOMPARE(item->background(column).color(), colour);
            QCOMPARE(item->foreground(column).color(), QColor(Qt::black));
        }
    QCOMPARE(online->text(TLessonProvideDlg::Sign), QStringLiteral("PC01"));
    QCOMPARE(online->text(TLessonProvideDlg::Student), QStringLiteral("Berg, Anna"));
    QCOMPARE(online->text(TLessonProvideDlg::ConnectStatusBmp), QStringLiteral("verbunden"));
    QCOMPARE(online->text(TLessonProvideDlg::WorkStatusBmp), QStringLiteral("arbeitet"));
    QCOMPARE(online->text(TLessonProvideDlg::ConnectIP), QStringLiteral("127.0.7.1"));
    QCOMPARE(offline->text(TLessonProvideDlg::ConnectStatusBmp), QStringLiteral("offline"));
    QCOMPARE(offline->text(TLessonProvideDlg::WorkStatusBmp), QStringLiteral("unbearbeitet"));
    QVERIFY(!online->icon(TLessonProvideDlg::ConnectStatusBmp).isNull());
    QVERIFY(online->icon(TLessonProvideDlg::ConnectStatusBmp).cacheKey() !=
            offline->icon(TLessonProvideDlg::ConnectStatusBmp).cacheKey());

    // A sign-off reaches the open view at once.
    logic->MarkOffline(QStringLiteral("127.0.7.1"));
    QCOMPARE(online->text(TLessonProvideDlg::ConnectStatusBmp), QStringLiteral("offline"));
}

void LessonViewFrameTest::eachRowOffersItsItemsAndButtons()
{
    const QString allOfADistribution = QStringLiteral("Neue Verteilung erstellen, Verteilung bearbeiten, Verteilung löschen, "
                                                      "Aufgabe verteilen, Aufgabe einsammeln, Ergebnisse, NewButton, "
                                                      "ChangeButton, DeleteButton");
    const std::pair<QString, QString> cases[] = {
        {Area, QString()},
        {Lesson, QStringLiteral("Neue Verteilung erstellen, NewButton")},
        {Distribution, allOfADistribution},
        {Online, QStringLiteral("Neue Verteilung erstellen, Verteilung bearbeiten, Verteilung löschen, Aufgabe verteilen, "
                                "Aufgabe einsammeln, Erneut freigeben, Ergebnisse, Erweitert, NewButton, ChangeButton, "
                                "DeleteButton")},
        {Offline, QStringLiteral("Verteilung löschen, Ergebnisse, DeleteButton")},
    };
    for (const auto& [ident, expected] : cases) {
        frame->focusPosition(positionOf(ident));
        QCOMPARE(offered(), expected);
    }
    // The pupil goes offline while its row has the focus.
    frame->focusPosition(positionOf(Online));
    logic->MarkOffline(QStringLiteral("127.0.7.1"));
    QCOMPARE(offered(), QStringLiteral("Verteilung löschen, Ergebnisse, DeleteButton"));
}

void LessonViewFrameTest::toolsAreHandedOnWithTheirRow()
{
    QSignalSpy tools(frame.get(), &TLessonProvideDlg::toolRequested);
    frame->focusPosition(positionOf(Offline));
    frame->action(QStringLiteral("Dokument öffnen"))->trigger();
    button("DeleteButton")->click();
    frame->focusPosition(positionOf(Online));
    const std::pair<const char*, LessonTool> items[] = {{"Exportieren", LessonTool::ExportResults},
        {"Verteilung löschen", LessonTool::DeleteDistribution}, {"Bildschirmschnappschuss", LessonTool::Snapshot},
        {"Fernsteuerung", LessonTool::RemoteControl}, {"Mitteilung", LessonTool::Message},
        {"Sitzplan", LessonTool::SeatPlan}, {"Laufende Anwendungen", LessonTool::RunningApps}};
    for (const auto& [text, tool] : items)
        frame->action(QString::fromUtf8(text))->trigger();

    QCOMPARE(tools.size(), 9);
    QCOMPARE(tools[0].at(0).value<LessonTool>(), LessonTool::OpenDocument);
    QCOMPARE(tools[0].at(1).value<LessonTreeRow>().ident, Offline);
    QCOMPARE(tools[1].at(0).value<LessonTool>(), LessonTool::DeleteDistribution);
    for (std::size_t i = 0; i < std::size(items); ++i) {
        QCOMPARE(tools[int(i) + 2].at(0).value<LessonTool>(), items[i].second);
        QCOMPARE(tools[int(i) + 2].at(1).value<LessonTreeRow>().connectIp, QStringLiteral("127.0.7.1"));
    }
}

void LessonViewFrameTest::theDistributionDialogIsReachedAndTheFocusKept()
{
    QStringList calls;
    bool accept = false;
    logic->setDistributionEditor([&](int mode, const QString& distribution, const QString& lesson) {
        calls << QStringLiteral("%1 %2 %3").arg(mode).arg(distribution, lesson);
        return accept;
    });
    frame->focusPosition(positionOf(Online));
    button("NewButton")->click();
    button("ChangeButton")->click();
    QCOMPARE(calls, (QStringList{QStringLiteral("1  ") + Lesson, QStringLiteral("2 %1 %2").arg(Distribution, Lesson)}));

    // OK reloads and returns to the distribution that was edited, opened with all below it.
    accept = true;
    tree()->collapseAll();
    button("ChangeButton")->click();
    QCOMPARE(frame->focusedPosition(), positionOf(Distribution));
    QVERIFY(tree()->currentItem()->isExpanded());

    // "Aktualisieren" keeps the focused row.
    frame->focusPosition(positionOf(Offline));
    frame->action(QStringLiteral("Aktualisieren"))->trigger();
    QCOMPARE(frame->focusedPosition(), positionOf(Offline));
    // Opening the page starts at the first row.
    frame->OpenLessonView();
    QCOMPARE(frame->focusedPosition(), 0);
}

void LessonViewFrameTest::deletingADistributionReturnsToItsLesson()
{
    // Wired as the program wires the view and the results tools.
    varnel::testing::RecordingDocumentOpener opener;
    LessonResultsTools tools(fixture->main, opener);
    connect(frame.get(), &TLessonProvideDlg::toolRequested, &tools, &LessonResultsTools::run);
    connect(&tools, &LessonResultsTools::lessonViewChanged, logic.get(), &TLessonProvideLogic::ReloadLessonView);
    const int lesson = positionOf(Lesson);
    QVERIFY(lesson > 0);

    fixture->prompt.answer = true;
    frame->focusPosition(positionOf(Offline));
    button("DeleteButton")->click();
    QCOMPARE(positionOf(Distribution), -1);
    QCOMPARE(frame->focusedPosition(), lesson);
    QCOMPARE(logic->rows()[std::size_t(lesson)].ident, Lesson);
    QVERIFY(tree()->currentItem()->isExpanded());
}

QTEST_MAIN(LessonViewFrameTest)
#include "LessonViewFrameTest.moc"
