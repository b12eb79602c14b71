// The kiosk browser window with the real web engine on a private X display, against a web server
// of the test: what each flag shows and allows, links and pop-ups followed or cancelled once the
// first page is there, the history of "Zurück" and a new address, and "Beenden".
#include "client/kiosk/TBrowserDlg.h"
#include "client/tests/LocalWebServer.h"
#include "platform/testing/WindowProperty.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/testing/XvfbServer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace varnel;
using namespace varnel::client;
using varnel::testing::windowProperty;
using test::LocalWebServer;

namespace {

QMap<QString, QString> pages()
{
    const auto page = [](const QString& title, const QString& body) {
        return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body);
    };
    return {
        {QStringLiteral("/start"), page(QStringLiteral("Start"),
                                        QStringLiteral("<a id='link' href='/linked'>weiter</a> "
                                                       "<a id='popup' href='/popup' target='_blank'>neu</a>"))},
        {QStringLiteral("/linked"), page(QStringLiteral("Linked"), QStringLiteral("<a id='link' href='/third'>weiter</a>"))},
        {QStringLiteral("/third"), page(QStringLiteral("Third"), QStringLiteral("drei"))},
        {QStringLiteral("/popup"), page(QStringLiteral("Popup"), QStringLiteral("neu"))},
        {QStringLiteral("/typed"), page(QStringLiteral("Typed"), QStringLiteral("getippt"))},
    };
}

template <typename Widget>
Widget& child(TBrowserDlg& window, const char* name)
{
    Widget* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    Q_ASSERT(widget);
    return *widget;
}

// Clicks an element of the page as its script would.
void clickElement(TBrowserDlg& window, const char* id)
{
    window.view().page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
}

QString pagePath(TBrowserDlg& window)
{
    return window.view().url().path();
}

// Waits until the page has loaded and the window's own first load is over.
bool loaded(TBrowserDlg& window, const QString& path)
{
    return pagePath(window) == path && !window.logic().openedByProgram()
        && !child<QWidget>(window, "ProgressBar").isVisible();
}

} // namespace

class KioskWindowTest : public QObject {
    Q_OBJECT

private slots:
    void withOnlyTheOpenFlagNothingIsLoadedOrUsable()
    {
        LocalWebServer web(pages());
        TBrowserDlg window;
        window.OpenKiosk(BrowserFlags("100000000"), web.url(QStringLiteral("/start")).toStdString());
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("Varnel Webbrowser"));
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(window.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        QVERIFY(window.isMaximized() || window.windowState() & Qt::WindowMaximized);
        QCOMPARE(child<QWidget>(window, "TopPanel").height(), 42);
        QVERIFY(!child<QWidget>(window, "AddressRow").isVisible());
        for (const char* name : {"BeendenButton", "ZurueckButton", "WeiterButton", "SuchenButton", "MinimierenButton",
                                 "VerkleinernButton", "MaximierenButton", "AddressBox"})
            QVERIFY2(!child<QWidget>(window, name).isEnabled(), name);
        QCOMPARE(child<QLabel>(window, "StatusLine").text(), QStringLiteral("Warten..."));
        QTest::qWait(500);
        QVERIFY(web.requests().isEmpty());
    }

    void afterTheFirstPageLinksAndPopupsAreCancelled()
    {
        LocalWebServer web(pages());
        TBrowserDlg window;
        window.OpenKiosk(BrowserFlags("110000001"), web.url(QStringLiteral("/start")).toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/start")), 20000);
        QCOMPARE(child<QWidget>(window, "TopPanel").height(), 80);
        QVERIFY(child<QWidget>(window, "AddressRow").isVisible());
        QVERIFY(!child<QWidget>(window, "AddressBox").isEnabled());
        clickElement(window, "link");
        clickElement(window, "popup");
        QTest::qWait(1500);
        QCOMPARE(web.requests(), QStringList{QStringLiteral("/start")});
        QCOMPARE(pagePath(window), QStringLiteral("/start"));
    }

    void allowedLinksAndPopupsStayInTheKioskWindow()
    {
        LocalWebServer web(pages());
        TBrowserDlg window;
        window.OpenKiosk(BrowserFlags("100110001"), web.url(QStringLiteral("/start")).toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/start")), 20000);
        clickElement(window, "popup");
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/popup")), 10000);
        window.view().load(QUrl(web.url(QStringLiteral("/start"))));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/start")), 10000);
        clickElement(window, "link");
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/linked")), 10000);
        QCOMPARE(web.requests(), (QStringList{"/start", "/popup", "/start", "/linked"}));
        // No second browser window came up for the pop-up.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return w->isVisible() && qobject_cast<QWebEngineView*>(w); }),
                 0);
    }

    void backBackAndANewAddressKeepTheCurrentEntry()
    {
        LocalWebServer web(pages());
        TBrowserDlg window;
        const QString start = web.url(QStringLiteral("/start"));
        window.OpenKiosk(BrowserFlags("111111111"), start.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/start")), 20000);
        clickElement(window, "link");
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/linked")), 10000);
        clickElement(window, "link");
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/third")), 10000);
        QCOMPARE(window.logic().history().size(), std::size_t(3));

        QTest::mouseClick(&child<QToolButton>(window, "ZurueckButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/linked")), 10000);
        QTest::mouseClick(&child<QToolButton>(window, "ZurueckButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/start")), 10000);
        QCOMPARE(window.logic().currentIndex(), 0);
        QTest::mouseClick(&child<QToolButton>(window, "ZurueckButton"), Qt::LeftButton); // on the first page: nothing
        QTest::qWait(300);
        QCOMPARE(pagePath(window), QStringLiteral("/start"));

        QComboBox& address = child<QComboBox>(window, "AddressBox");
        address.lineEdit()->selectAll();
        QTest::keyClicks(address.lineEdit(), web.url(QStringLiteral("/typed")));
        QTest::mouseClick(&child<QPushButton>(window, "SuchenButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/typed")), 10000);
        QCOMPARE(window.logic().history(), (std::vector<std::string>{start.toStdString() + "", web.url("/typed").toStdString()}));
        QTest::mouseClick(&child<QToolButton>(window, "ZurueckButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/start")), 10000);
    }

    void underAWindowManagerItIsMaximisedAboveAllWithoutClosing()
    {
        for (const char* program : {"openbox", "xfwm4"}) {
            varnel::testing::X11WindowManager manager(qEnvironmentVariable("DISPLAY").toStdString(), program);
            TBrowserDlg window;
            window.OpenKiosk(BrowserFlags("100000000"), "");
            QTRY_VERIFY2(window.isVisible(), program);
            QTRY_VERIFY2(windowProperty(window.winId(), "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_ABOVE")), program);
            QTRY_VERIFY2(windowProperty(window.winId(), "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")),
                         program);
            QTRY_VERIFY2(window.frameGeometry().width() == 1280, program);
            // What the window manager may still offer, closing and minimising, the flags refuse.
            window.close();
            window.showMinimized();
            QTest::qWait(300);
            QTRY_VERIFY2(window.isVisible() && !window.isMinimized(), program);
        }
    }

    void beendenHidesAndTheHistoryStays()
    {
        LocalWebServer web(pages());
        TBrowserDlg window;
        window.OpenKiosk(BrowserFlags("110000011"), web.url(QStringLiteral("/start")).toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(window, QStringLiteral("/start")), 20000);
        QVERIFY(child<QWidget>(window, "BeendenButton").isEnabled());
        QTest::mouseClick(&child<QToolButton>(window, "BeendenButton"), Qt::LeftButton);
        QTRY_VERIFY(!window.isVisible());
        window.OpenKiosk(BrowserFlags("100000010"), "");
        QTRY_VERIFY(window.isVisible());
        window.close(); // the window manager's close where "Beenden" is allowed: hidden as well
        QVERIFY(!window.isVisible());
        window.OpenKiosk(BrowserFlags("100000000"), "");
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.logic().history().size(), std::size_t(1));
        window.close();
        QVERIFY(window.isVisible());
    }
};

int main(int argc, char** argv)
{
    varnel::testing::XvfbServer server(1280, 1024, 170, 179);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", QByteArray::fromStdString(server.name()));
    // Tests run as root, where the web engine's sandbox cannot work; the kiosk program refuses root.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    KioskWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KioskWindowTest.moc"
