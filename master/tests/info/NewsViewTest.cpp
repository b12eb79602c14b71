// The information window's news from a real web server (python3's http.server on loopback): the
// page's title in the window's web view, which then covers the panel's two texts. Qt WebEngine
// refuses to run as root, so news-view.sh runs this program as an unprivileged user.
#include "TestDatabases.h"

#include "master/core/TMainObject.h"
#include "master/tests/support/TestPorts.h"
#include "master/ui/info/TMainInfoWindowDlg.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

using namespace varnel::master;

namespace {
const quint16 NewsPort = test::portOfThisProcess(42900);
const QString NewsAddress = QStringLiteral("127.0.0.144");
} // namespace

class NewsViewTest : public QObject {
    Q_OBJECT

private slots:
    void newsPageFromTheNewsHost()
    {
        QTemporaryDir site;
        QFile page(site.filePath(QStringLiteral("news.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Varnel-Neuigkeiten</title></head><body>Neu: die Schnellleiste</body></html>");
        page.close();
        QProcess server;
        server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
            QStringLiteral("--bind"), NewsAddress, QStringLiteral("--directory"), site.path(), QString::number(NewsPort)});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT([] {
            QTcpSocket probe;
            probe.connectToHost(NewsAddress, NewsPort);
            return probe.waitForConnected(200);
        }(), 10000);

        QTemporaryDir home;
        test::ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        main.LoadSettings();
        main.NewsHost = QStringLiteral("%1:%2").arg(NewsAddress).arg(NewsPort);
        main.NewsPage = QStringLiteral("http://%1:%2/news.html").arg(NewsAddress).arg(NewsPort);
        TMainInfoWindowDlg window(main, true);
        window.resize(900, 700);
        window.show();
        window.logic().FillInfoWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window.browser(), 30000);
        QCOMPARE(window.browser()->objectName(), QStringLiteral("Browser"));
        QCOMPARE(window.browser()->y(), TMainInfoWindowDlg::BrowserTop);
        QTRY_COMPARE_WITH_TIMEOUT(window.browser()->title(), QStringLiteral("Varnel-Neuigkeiten"), 30000);

        server.terminate();
        server.waitForFinished(3000);
    }
};

QTEST_MAIN(NewsViewTest)
#include "NewsViewTest.moc"
