// The lesson's two windows offscreen: the confirmation dialog with its texts and its message for
// an empty box, the task bar with its buttons, hints and values, the question of "Beenden", and
// a task ended by the master while the pupil is still confirming.
#include "client/core/FirewallCommandSender.h"
#include "client/core/LessonRestrictions.h"
#include "client/core/LessonTask.h"
#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "client/tests/LessonPackages.h"
#include "client/ui/TLessonDurationDlg.h"
#include "client/ui/TLessonUserReactDlg.h"
#include "platform/testing/RecordingDocumentOpener.h"
#include "platform/testing/RecordingProgramStarter.h"
#include "platform/testing/RecordingWorkstationLock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace varnel;
using namespace varnel::client;

namespace {

struct Desk {
    Desk()
        : settings(folder.path())
        , firewall(settings)
        , restrictions(LessonRestrictions::Parts{lock, firewall, {}, {}, {}})
        , task(LessonTask::Parts{settings, documents, restrictions, opener, programs, {},
                                 [this](const std::string& line) {
                                     lines.push_back(line);
                                     return true;
                                 },
                                 {}, std::nullopt, 60000, std::nullopt})
        , dialog(task)
        , bar(task)
    {
        settings.LOCALPATH = folder.path() + "/";
        settings.ClientSign = "PC 07";
    }

    // Hands a package to the task and waits until the lesson has been taken.
    bool read(const LessonPackage& package)
    {
        QSignalSpy asked(&task, &LessonTask::confirmationRequested);
        task.ReadLesson(package.save());
        return asked.wait(30000);
    }

    QString text(QWidget& window, const char* name) const { return window.findChild<QLabel*>(name)->text(); }
    QLineEdit* edit(const char* name) const { return dialog.findChild<QLineEdit*>(name); }

    QTemporaryDir folder;
    TMainObject settings;
    TreeManager documents;
    testing::RecordingWorkstationLock lock;
    FirewallCommandSender firewall;
    LessonRestrictions restrictions;
    testing::RecordingDocumentOpener opener;
    testing::RecordingProgramStarter programs;
    std::vector<std::string> lines;
    LessonTask task;
    TLessonUserReactDlg dialog;
    TLessonDurationDlg bar;
};

} // namespace

class LessonWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void confirmationAsksUntilEveryBoxIsFilled()
    {
        Desk d;
        QVERIFY(d.read(test::samplePackage()));
        QVERIFY(d.dialog.isVisible());
        QCOMPARE(d.dialog.windowTitle(), QString("Aufgabe"));
        QCOMPARE(d.text(d.dialog, "HeadingLabel"), QString("Aufgabenverwaltung"));
        QCOMPARE(d.text(d.dialog, "SubHeadingLabel"), QString("Erhalt bestätigen"));
        QCOMPARE(d.text(d.dialog, "SubjectLabel"), QString("Mathematik"));
        QCOMPARE(d.text(d.dialog, "TopicLabel"), QString("Bruchrechnen"));
        QCOMPARE(d.text(d.dialog, "TimeLabel"), QString("45 min"));
        QCOMPARE(d.text(d.dialog, "ConfirmLabel"),
                 QString("Bestätigen Sie den Erhalt der Aufgabe durch Eingabe Ihrer Klasse sowie Ihres Nach- und Vornamens:"));
        QCOMPARE(d.text(d.dialog, "OptionsLabel"),
                 QString("Die Optionen für die Erledigung der Aufgabe stehen Ihnen zur Verfügung, wenn Sie nach dem "
                         "Schließen dieses Fensters den Mauszeiger nach ganz oben bewegen."));
        auto* confirm = d.dialog.findChild<QPushButton*>("ConfirmButton");
        QCOMPARE(confirm->text(), QString("Bestätigen"));

        QTest::keyClicks(d.edit("NameEdit"), "Berg");
        QTest::keyClicks(d.edit("VornameEdit"), "Anna");
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(d.dialog.message());
        QCOMPARE(d.dialog.message()->text(), LessonTask::ClassMissing);
        QVERIFY(d.lines.empty());
        QVERIFY(d.dialog.isVisible());
        d.dialog.message()->accept();
        QTRY_VERIFY(!d.dialog.message());

        QTest::keyClicks(d.edit("KlasseEdit"), "7a");
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(!d.dialog.isVisible());
        QCOMPARE(d.lines, std::vector<std::string>{std::string("LESSON,\"7a\",\"Berg\",\"Anna\",") + test::LessonIdent
                                                   + "\",\"PC 07\"\r\n"});

        // The bar follows, closed, with the task's values.
        QVERIFY(d.bar.isVisible());
        QCOMPARE(d.bar.height(), 1);
        QCOMPARE(d.bar.windowTitle(), QString("Aufgabenverwaltung"));
        QCOMPARE(d.text(d.bar, "TaskLabel"), QString("Bruchrechnen"));
        QCOMPARE(d.text(d.bar, "TotalLabel"), QString("45 min"));
        QCOMPARE(d.text(d.bar, "RemainingLabel"), QString("45 min"));
        QVERIFY(d.bar.slideTimer().isActive());
        const struct {
            const char* name;
            const char* text;
            const char* hint;
        } buttons[] = {{"BeendenButton", "Beenden", "Beenden und Ergebnisse senden"},
                       {"AufgabeButton", "Aufgabe", "Aufgabenstellung öffnen"},
                       {"ArbeitsblattButton", "Arbeitsblatt", "Arbeitsblatt öffnen"},
                       {"InternetButton", "Internet", "Webbrowser öffnen"}};
        for (const auto& button : buttons) {
            QCOMPARE(d.bar.button(button.name)->text(), QString(button.text));
            QCOMPARE(d.bar.button(button.name)->toolTip(), QString(button.hint));
            // The sample lesson has no browser: "Internet" has nothing to open.
            QCOMPARE(d.bar.button(button.name)->isEnabled(), std::string(button.name) != "InternetButton");
        }
        d.task.countdownTick();
        QCOMPARE(d.text(d.bar, "RemainingLabel"), QString("44 min."));
    }

    void beendenAsksBeforeTheTaskEnds()
    {
        Desk d;
        QVERIFY(d.read(test::samplePackage()));
        d.dialog.reject(); // closed without confirming: the task goes on
        QVERIFY(d.bar.isVisible());
        QTest::mouseClick(d.bar.button("BeendenButton"), Qt::LeftButton);
        QVERIFY(d.bar.question());
        QCOMPARE(d.bar.question()->text(), LessonTask::FinishQuestion);
        d.bar.question()->button(QMessageBox::No)->click();
        QVERIFY(d.bar.isVisible());
        QVERIFY(d.lines.empty());

        QTest::mouseClick(d.bar.button("BeendenButton"), Qt::LeftButton);
        d.bar.question()->button(QMessageBox::Yes)->click();
        QVERIFY(!d.bar.isVisible());
        QVERIFY(!d.settings.taskActive);
        QCOMPARE(d.lines.size(), std::size_t(1));
        QVERIFY(d.lines.front().rfind("WORKRESULT,\"\",\"\",\"\",", 0) == 0);
    }

    void theMasterEndsTheTaskDuringTheConfirmation()
    {
        Desk d;
        LessonPackage package = test::samplePackage();
        package.record.setText(LessonRecord::IsTemplate, "Falsch");
        QVERIFY(d.read(package));
        QVERIFY(d.dialog.isVisible());
        d.task.setWorkReady();
        QVERIFY(!d.dialog.isVisible());
        QVERIFY(!d.bar.isVisible());

        // Reopened by the master: the bar without the worksheet, and the message.
        d.task.setLessonFree();
        QVERIFY(d.bar.isVisible());
        QVERIFY(!d.bar.button("ArbeitsblattButton")->isEnabled());
        QVERIFY(!d.bar.button("InternetButton")->isEnabled());
        QVERIFY(d.bar.information());
        QCOMPARE(d.bar.information()->text(), LessonTask::ReopenedMessage);
        // A new package while the bar runs, and another while the pupil confirms: one dialog,
        // no bar until it is answered.
        QVERIFY(d.read(package));
        QVERIFY(!d.bar.isVisible());
        QVERIFY(d.dialog.isVisible());
        QTest::keyClicks(d.edit("KlasseEdit"), "7a");
        QVERIFY(d.read(package));
        QVERIFY(d.dialog.isVisible());
        QVERIFY(d.edit("KlasseEdit")->text().isEmpty());
        QVERIFY(!d.bar.isVisible());
        d.dialog.reject();
        QVERIFY(d.bar.isVisible());
    }
};

QTEST_MAIN(LessonWindowsTest)
#include "LessonWindowsTest.moc"
