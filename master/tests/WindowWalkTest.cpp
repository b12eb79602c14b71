// The console's windows walked as a teacher meets them, under openbox (with-window-manager.sh):
// signed in, every button of the main window and of "Extras" is clicked with the real pointer,
// the window it stands for appears and is closed again, as the README lists them: "Hilfe",
// "Restriktionen", "Bildschirme", "Extras" with "Aufgaben", "Räume", "Klassen" and "Sitzpläne",
// "Clients", "Benutzer", "Information", "SpeedBar" (and back) and "Beenden".
#include "TestDatabases.h"

#include "master/core/TMainObject.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"
#include "master/tests/support/Xdotool.h"
#include "master/ui/TLoginDlg.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/admin/TExtensionMainDlg.h"
#include "master/ui/all/MasterWindows.h"
#include "master/ui/screens/TSpeedBarDlg.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace varnel::master;
using MainButton = TMainFormDlg::MainButton;
using Extra = admin::ExtrasOpeners::Extra;

namespace {

// A base port per process (47300 to 47690).
const int BasePort = 47300 + int(test::portOfThisProcess(0) % 40) * 10;

// The visible window of this class (a top-level window or one in the main window's area), or null.
QWidget* shownWindow(const char* className)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->isVisible() && QLatin1String(widget->metaObject()->className()) == QLatin1String(className))
            return widget;
    return nullptr;
}

// Closes a window as its frame's close button does: the sub-window in the main window's area,
// or the window itself.
void closeWindow(QWidget* window)
{
    for (QWidget* frame = window; frame; frame = frame->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
            sub->close();
            return;
        }
    }
    window->close();
}

} // namespace

class WindowWalkTest : public QObject {
    Q_OBJECT

private slots:
    void everyButtonOpensItsWindowAndItCloses();
};

void WindowWalkTest::everyButtonOpensItsWindowAndItCloses()
{
    QElapsedTimer walk;
    walk.start();
    QTemporaryDir home;
    {
        QFile ini(home.filePath(QStringLiteral("VarnelMaster.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[CONNECT]\r\nTCPIPPort=" + QByteArray::number(BasePort) + "\r\n[NEWS]\r\nSHOW=0\r\n");
    }
    {
        test::ScriptedPrompt setup;
        TMainObject main(home.path(), setup);
        main.LoadSettings();
        main.OpenDatabase();
        QVERIFY(main.CreateAdministrator(QStringLiteral("CHEF"), QStringLiteral("GEHEIM")));
        // A room and a class, so that the seat plan editor has a pair to show.
        test::seed::room(main.Connection(), QStringLiteral("{A0000000-0000-4000-8000-000000000001}"), QStringLiteral("Raum 1"));
        test::seed::schoolClass(main.Connection(), QStringLiteral("{B0000000-0000-4000-8000-000000000001}"), QStringLiteral("7a"));
    }

    test::ScriptedPrompt prompt;
    TMainFormDlg window(home.path(), prompt);
    QStringList helpTopics;
    window.setHelpOpener([&helpTopics](const QString& topic) { helpTopics << topic; });
    MasterWindows windows(window);
    QSignalSpy ended(&window, &TMainFormDlg::endRequested);
    window.show();
    TLoginDlg* login = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((login = window.findChild<TLoginDlg*>()) && login->isVisible(), 10000);
    QVERIFY(QTest::qWaitForWindowExposed(login));
    login->findChild<QLineEdit*>(QStringLiteral("UserNameEdit"))->setText(QStringLiteral("CHEF"));
    login->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->setText(QStringLiteral("GEHEIM"));
    test::pressButton(login->findChild<QPushButton*>(QStringLiteral("LoginButton")));
    QTRY_VERIFY_WITH_TIMEOUT(window.logic().isStarted(), 10000);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    test::pressButton(window.button(MainButton::Hilfe));
    QTRY_COMPARE(helpTopics.size(), 1);

    const struct {
        MainButton button;
        const char* window;
    } inTheArea[] = {
        {MainButton::Restriktionen, "varnel::master::TActiveConnectDlg"},
        {MainButton::Bildschirme, "varnel::master::TScreenShotViewGridDlg"},
        {MainButton::Clients, "varnel::master::TRegClientsGridDlg"},
        {MainButton::Benutzer, "varnel::master::TUsers"},
        {MainButton::Information, "varnel::master::TMainInfoWindowDlg"},
    };
    for (const auto& step : inTheArea) {
        test::pressButton(window.button(step.button));
        QWidget* shown = nullptr;
        QTRY_VERIFY2((shown = shownWindow(step.window)), step.window);
        closeWindow(shown);
        QTRY_VERIFY2(!shownWindow(step.window), step.window);
    }

    // "Extras" and its four windows, each waited for until it is closed.
    test::pressButton(window.button(MainButton::Extras));
    TExtensionMainDlg* extras = nullptr;
    QTRY_VERIFY((extras = qobject_cast<TExtensionMainDlg*>(shownWindow("varnel::master::TExtensionMainDlg"))));
    const struct {
        Extra button;
        const char* window;
    } behindExtras[] = {
        {Extra::Aufgaben, "varnel::master::TLessenMasterMainDlg"},
        {Extra::Raeume, "varnel::master::rooms::TRoomAreasDlg"},
        {Extra::Klassen, "varnel::master::rooms::TClassesGrridDlg"},
        {Extra::Sitzplaene, "varnel::master::rooms::TClassSittingsDlg"},
    };
    for (const auto& step : behindExtras) {
        QTRY_VERIFY(extras->button(step.button)->isEnabled());
        test::pressButton(extras->button(step.button));
        QWidget* shown = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((shown = shownWindow(step.window)), step.window, 10000);
        closeWindow(shown);
        QTRY_VERIFY2(!shownWindow(step.window), step.window);
        QTRY_VERIFY(!window.mainObject().Extras.isWaiting());
    }
    QVERIFY(prompt.errors.isEmpty());
    closeWindow(extras);
    QTRY_VERIFY(!shownWindow("varnel::master::TExtensionMainDlg"));

    // "SpeedBar" takes the main window's place; its "N" brings it back.
    test::pressButton(window.button(MainButton::SpeedBar));
    TSpeedBarDlg* bar = nullptr;
    QTRY_VERIFY((bar = test::visibleTopLevel<TSpeedBarDlg>()));
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    test::pressButton(bar->findChild<QToolButton*>(QStringLiteral("NormalViewButton")));
    QTRY_VERIFY(window.isVisible() && !bar->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    test::pressButton(window.button(MainButton::Beenden));
    QTRY_VERIFY(!window.isVisible());
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(prompt.errors, QStringList());
    qInfo("walked every window in %lld ms", walk.elapsed());
}

QTEST_MAIN(WindowWalkTest)
#include "WindowWalkTest.moc"
