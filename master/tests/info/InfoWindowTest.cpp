// The information window: its labels, the news probe that never holds anything up, "Optionen"
// for the administrator and for a teacher, and "Information" pressed again and again.
#include "TestDatabases.h"

#include "master/core/TMainObject.h"
#include "master/tests/support/BlackHole.h"
#include "master/tests/support/TestPorts.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/info/InfoWindows.h"
#include "master/ui/info/TMainInfoWindowDlg.h"

#include <QDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace varnel::master;

namespace {
const quint16 NewsPort = test::portOfThisProcess(42800);
const QString NewsLabel1 = QStringLiteral("News können nicht gelesen werden...");
const QString NewsLabel2 = QStringLiteral("... keine Verbindung zum Internet...");
} // namespace

class InfoWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<test::ScriptedPrompt> prompt;
    std::unique_ptr<TMainObject> main;

    void keepsItsTwoTexts(TMainInfoWindowDlg& window)
    {
        QCOMPARE(window.findChild<QLabel*>("NewsLabel1")->text(), NewsLabel1);
        QCOMPARE(window.findChild<QLabel*>("NewsLabel2")->text(), NewsLabel2);
        QVERIFY(!window.browser());
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        prompt = std::make_unique<test::ScriptedPrompt>();
        main = std::make_unique<TMainObject>(home->path(), *prompt);
        main->LoadSettings();
        main->VersionText = QStringLiteral("2.0.1.0");
        main->FileDateText = QStringLiteral("17.12.2026");
    }
    void cleanup()
    {
        main.reset();
    }

    void newsHostIsHostOrHostAndPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("name") << " news.example.org " << true << "news.example.org" << 80;
        QTest::newRow("name and port") << "127.0.0.141:8080" << true << "127.0.0.141" << 8080;
        QTest::newRow("IPv6 address") << "::1" << true << "::1" << 80;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("port zero") << "news:0" << false << "" << 0;
        QTest::newRow("port too large") << "news:65536" << false << "" << 0;
        QTest::newRow("port not a number") << "news:http" << false << "" << 0;
        QTest::newRow("no host") << ":80" << false << "" << 0;
    }
    void newsHostIsHostOrHostAndPort()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto address = TMainInfoWindowLogic::parseNewsHost(text);
        QCOMPARE(address.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    }

    void newsIsOffUntilAnAdministratorSetsIt()
    {
        QFile ini(main->settingsPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[NEWS]\r\nSHOW=1\r\n");
        ini.close();
        main->LoadSettings();
        QVERIFY(main->ShowNews);
        QVERIFY(main->NewsHost.isEmpty());
        QVERIFY(main->NewsPage.isEmpty());
        TMainInfoWindowDlg window(*main, true);
        window.logic().FillInfoWindow();
        QVERIFY(!window.logic().isProbing());
        QCOMPARE(window.findChild<QLabel*>("VersionLabel")->text(), QStringLiteral("2.0.1.0"));
        QCOMPARE(window.findChild<QLabel*>("FileDateLabel")->text(), QStringLiteral("17.12.2026"));
        keepsItsTwoTexts(window);
    }

    // With SHOW=0, or where no news page can be shown (as root), the news host is never asked.
    void noProbeWithoutNews_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("newsAllowed");
        QTest::newRow("SHOW=0") << false << true;
        QTest::newRow("running as root") << true << false;
    }
    void noProbeWithoutNews()
    {
        QFETCH(bool, show);
        QFETCH(bool, newsAllowed);
        QTcpServer newsHost;
        QVERIFY(newsHost.listen(QHostAddress(QStringLiteral("127.0.0.141")), NewsPort));
        QFile ini(main->settingsPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[NEWS]\r\nSHOW=%1\r\nNewsHost=127.0.0.141:%2\r\nNewsPage=http://127.0.0.141:%2/\r\n")
                      .arg(show ? 1 : 0)
                      .arg(NewsPort)
                      .toUtf8());
        ini.close();
        main->LoadSettings();
        QCOMPARE(main->NewsHost, QStringLiteral("127.0.0.141:%1").arg(NewsPort));
        main->VersionText = QStringLiteral("2.0.1.0");
        TMainInfoWindowDlg window(*main, newsAllowed);
        window.logic().FillInfoWindow();
        QVERIFY(!window.logic().isProbing());
        QTest::qWait(300);
        QVERIFY(!newsHost.hasPendingConnections());
        keepsItsTwoTexts(window);
        QCOMPARE(window.findChild<QLabel*>("VersionLabel")->text(), QStringLiteral("2.0.1.0"));
    }

    // A refused connection, and one whose SYNs vanish: the start-up goes on at once, no message,
    // the panel keeps its two texts.
    void unreachableNewsHostKeepsTheTwoTexts()
    {
        test::BlackHole silent("127.0.0.142", NewsPort);
        QVERIFY(silent.isReady());
        for (const QString& host : {QStringLiteral("127.0.0.143:%1").arg(NewsPort), QStringLiteral("127.0.0.142:%1").arg(NewsPort)}) {
            main->NewsHost = host;
            main->NewsPage = QStringLiteral("http://%1/").arg(host);
            TMainInfoWindowDlg window(*main, true);
            QSignalSpy reachable(&window.logic(), &TMainInfoWindowLogic::newsReachable);
            window.logic().FillInfoWindow();
            QVERIFY2(window.logic().isProbing(), "the probe held up the start-up");
            // The refused probe ends; the silent one is still connecting when its window closes.
            if (host.startsWith(QStringLiteral("127.0.0.143")))
                QTRY_VERIFY_WITH_TIMEOUT(!window.logic().isProbing(), 30000);
            QCOMPARE(reachable.size(), 0);
            keepsItsTwoTexts(window);
        }
        QVERIFY(prompt->informations.isEmpty() && prompt->errors.isEmpty());
    }

    void optionenIsTheAdministratorsOnly()
    {
        TMainInfoWindowDlg window(*main, false);
        QSignalSpy settings(&window.logic(), &TMainInfoWindowLogic::settingsRequested);
        auto* options = window.findChild<QPushButton*>("OptionsButton");
        QCOMPARE(options->text(), QStringLiteral("Optionen"));

        main->SignedInUser.USR_IDENT = QStringLiteral("{0A1B2C3D-0000-0000-0000-000000000001}");
        options->click();
        QCOMPARE(prompt->informations, QStringList{TMainInfoWindowLogic::AdministratorOnlyMessage});
        QCOMPARE(settings.size(), 0);

        main->SignedInUser.USR_IDENT = main->AdminIdent + QLatin1Char(' '); // as the database pads it
        options->click();
        QCOMPARE(settings.size(), 1);
        QCOMPARE(prompt->informations.size(), 1);
    }

    // Shown by "Information" on the fourth page each time; closing it only hides it, so the
    // second press shows the same window again.
    void informationTwiceShowsTheSameWindow()
    {
        TMainFormDlg form(home->path(), *prompt);
        InfoWindows info(form);
        QPointer<TMainInfoWindowDlg> window = &info.infoWindow();
        QToolButton* button = form.button(TMainFormDlg::MainButton::Information);
        QVERIFY(button->isEnabled());

        window->showPage(0);
        button->click();
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(frame);
        QVERIFY(frame->isMaximized());
        QCOMPARE(window->currentPage(), TMainInfoWindowDlg::InformationPage);
        QCOMPARE(window->findChild<QStackedWidget*>("PageControl")->count(), TMainInfoWindowDlg::PageCount);

        window->showPage(1);
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window);
        button->click();
        QVERIFY(window);
        QCOMPARE(window->parentWidget(), frame);
        QVERIFY(!frame->isHidden());
        QVERIFY(!window->isHidden());
        QCOMPARE(window->currentPage(), TMainInfoWindowDlg::InformationPage);
    }

    // The administrator's "Optionen" opens the main window's settings dialog.
    void optionenOpensTheSettingsDialog()
    {
        TMainFormDlg form(home->path(), *prompt);
        InfoWindows info(form);
        int dialogs = 0;
        form.setSettingsDialogFactory([&](TMainObject&, QWidget* owner) -> QDialog* {
            ++dialogs;
            return new QDialog(owner);
        });
        form.mainObject().SignedInUser.USR_IDENT = form.mainObject().AdminIdent;
        info.infoWindow().findChild<QPushButton*>("OptionsButton")->click();
        QCOMPARE(dialogs, 1);
        QVERIFY(prompt->informations.isEmpty());
    }

    // The start-up fills the window as soon as the version is known.
    void startUpFillsTheWindow()
    {
        TMainFormDlg form(home->path(), *prompt);
        InfoWindows info(form);
        form.mainObject().VersionText = QStringLiteral("2.0.3.1");
        emit form.logic().versionKnown();
        QCOMPARE(info.infoWindow().findChild<QLabel*>("VersionLabel")->text(), form.mainObject().VersionText);
    }
};

QTEST_MAIN(InfoWindowTest)
#include "InfoWindowTest.moc"
