// Help in the master, offscreen: every "Hilfe" of its windows opens its topic through the
// program's one opener, a page that cannot be shown is told, and every topic has its page beside
// the built program.
#include "TestDatabases.h"

#include "master/ui/TLoginDlg.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/screens/ScreenWindows.h"
#include "master/ui/screens/TBigImageViewDlg.h"
#include "master/ui/screens/TScreenShotViewGridDlg.h"
#include "platform/DesktopHelpOpener.h"
#include "platform/testing/RecordingHelpOpener.h"
#include "platform/ui/HelpTopics.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace varnel;
using namespace varnel::master;

namespace {

constexpr int BasePort = 43260; // never listened on: the servers are not started here

QPushButton* helpButton(QWidget* window)
{
    return window ? window->findChild<QPushButton*>(QStringLiteral("HelpButton")) : nullptr;
}

// The box that says a help page cannot be shown, when one is open.
QMessageBox* helpErrorBox()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("HelpErrorBox"))
            return qobject_cast<QMessageBox*>(widget);
    return nullptr;
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowOpensItsTopic()
    {
        testing::RecordingHelpOpener help;
        QTemporaryDir home;
        test::ScriptedPrompt prompt;
        TMainFormDlg window(home.path(), prompt);
        ScreenWindows screens(window);
        TMainObject& main = window.mainObject();
        main.LoadSettings();
        main.BasePort = BasePort;
        main.ImageRep = 0;
        main.OpenDatabase();
        QVERIFY(!window.button(TMainFormDlg::MainButton::Hilfe)->isEnabled());
        window.setHelpOpener(helpTopicOpener(help));

        QToolButton* mainHelp = window.button(TMainFormDlg::MainButton::Hilfe);
        QVERIFY(mainHelp->isEnabled());
        mainHelp->click();

        window.button(TMainFormDlg::MainButton::Bildschirme)->click();
        QVERIFY(screens.grid());
        QVERIFY(helpButton(screens.grid())->isEnabled());
        helpButton(screens.grid())->click();

        screens.openBigView(QStringLiteral("127.0.0.71"), QStringLiteral("Raum 1"), QStringLiteral("PC07"), {});
        QVERIFY(screens.bigView());
        helpButton(screens.bigView())->click();
        screens.bigView()->close();

        TLoginDlg login(main, window.helpOpener());
        helpButton(&login)->click();

        QCOMPARE(help.opened, (std::vector<std::string>{"inhalt", "aktuellebildschirminhalte",
                                  "aktuellebildschirminhalte", "masterersterstart"}));
    }

    void aPageThatCannotBeShownIsTold()
    {
        QTemporaryDir noPages;
        DesktopHelpOpener help(noPages.path().toStdString());
        helpTopicOpener(help)(QStringLiteral("inhalt"));
        QMessageBox* box = helpErrorBox();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Die Hilfe zum Thema \"inhalt\" kann nicht angezeigt werden."));
        QVERIFY(box->detailedText().contains(noPages.path()));
        box->close();
    }

    // The opener started, then found no browser (gio ended with 2): the same box, told later.
    void anOpenerThatFailsLaterIsTold()
    {
        QTemporaryDir pages;
        QFile page(pages.filePath(QStringLiteral("inhalt.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        std::vector<SessionLauncher::Ended> running;
        DesktopHelpOpener help(pages.path().toStdString(),
            [&running](const std::vector<std::string>&, std::string&, SessionLauncher::Ended ended) {
                running.push_back(std::move(ended));
                return true;
            });
        helpTopicOpener(help)(QStringLiteral("inhalt"));
        QCOMPARE(running.size(), std::size_t(1));
        QVERIFY(!QApplication::activeModalWidget());
        running.front()(2);
        QMessageBox* box = helpErrorBox();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Die Hilfe zum Thema \"inhalt\" kann nicht angezeigt werden."));
        QVERIFY2(box->detailedText().contains(QStringLiteral("gio endete mit 2")), qPrintable(box->detailedText()));
        box->close();
    }

    void everyTopicHasAGermanPageBesideTheProgram()
    {
        const DesktopHelpOpener help(
            DesktopHelpOpener::pagesBeside(QFileInfo(QStringLiteral(VARNEL_MASTER_EXE)).absolutePath().toStdString()));
        for (const char* topic : {"inhalt", "masterersterstart", "aktuellebildschirminhalte", "benutzerverwaltung",
                 "registrierteclients", "profileverwalten"}) {
            const std::filesystem::path page = help.pageOf(topic);
            QVERIFY2(!page.empty(), topic);
            QFile file(QString::fromStdString(page.string()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QVERIFY2(text.contains(QStringLiteral("<html lang=\"de\">")) && text.contains(QStringLiteral("<title>Varnel Master: ")), topic);
        }
    }
};

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
