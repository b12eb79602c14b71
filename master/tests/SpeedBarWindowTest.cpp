// The speed bar's window under a real window manager (openbox on a private Xvfb, see
// with-window-manager.sh), driven with xdotool like a teacher: where it stands collapsed and
// expanded, where its thumbnails stand, and what the program losing the focus does to it.
#include "TestDatabases.h"

#include "master/core/QuickButtonSettings.h"
#include "master/core/TMainObject.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/Xdotool.h"
#include "master/ui/screens/TSpeedBarDlg.h"
#include "master/ui/screens/TZEMPicturePanel.h"

#include <QAbstractButton>
#include <QDir>
#include <QFrame>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace varnel::master;

namespace {

QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(30000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// What the X server says about the window: x, y, width, height.
QRect onScreen(const QWidget& window)
{
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
        QString::number(window.winId())});
    QRect area;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QStringList pair = line.split(QLatin1Char('='));
        if (pair.size() != 2)
            continue;
        const int value = pair[1].toInt();
        if (pair[0] == QLatin1String("X")) area.moveLeft(value);
        if (pair[0] == QLatin1String("Y")) area.moveTop(value);
        if (pair[0] == QLatin1String("WIDTH")) area.setWidth(value);
        if (pair[0] == QLatin1String("HEIGHT")) area.setHeight(value);
    }
    return area;
}

} // namespace

class SpeedBarWindowTest : public QObject {
    Q_OBJECT

private slots:
    void teacherExpandsCollapsesAndLosesTheFocus()
    {
        test::MasterFixture fixture(nullptr);
        TMainObject& main = fixture.main;
        main.SignedInUser.USR_IDENT = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
        main.ImageRep = 0;
        const QString profile = QStringLiteral("{33333333-0000-0000-0000-000000000001}");
        test::seed::profile(fixture.db(), profile, QStringLiteral("Klasse 8b"), main.SignedInUser.USR_IDENT);
        for (int i = 1; i <= 3; ++i) {
            const QString ident = QStringLiteral("{D0000000-0000-0000-0000-00000000000%1}").arg(i);
            test::seed::client(fixture.db(), ident, QStringLiteral("PC0%1").arg(i));
            test::seed::member(fixture.db(), profile, ident);
        }
        const QRect screen = QGuiApplication::primaryScreen()->geometry();

        // The buttons a fresh console writes.
        QuickButtonSettings::writeDefaultsWhenMissing(QDir(main.home()).filePath(QuickButtonSettings::FileName));
        TSpeedBarDlg bar(main);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QRect collapsed(screen.width() - 248, 0, 248, 136);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(bar), collapsed, 30000);
        // The quick buttons and the bar's own commands show their whole captions, each a word at
        // least, not a letter.
        for (const char* name : {"F1Button", "F2Button", "F3Button", "F4Button", "IndividualButton", "ClearButton",
                 "ScreensButton", "NormalViewButton"}) {
            auto* quick = bar.findChild<QToolButton*>(QString::fromLatin1(name));
            QVERIFY2(quick->sizeHint().width() <= quick->width() && quick->sizeHint().height() <= quick->height(),
                qPrintable(quick->text()));
            QVERIFY2(quick->text().size() > 3, qPrintable(quick->text()));
        }
        // A quick button's hint in the status line is shown whole, not cut off.
        bar.findChild<QToolButton*>(QStringLiteral("F1Button"))->click();
        auto* status = bar.findChild<QLabel*>(QStringLiteral("Label1"));
        QCOMPARE(status->toolTip(), QStringLiteral("Aktiv: Sperrt alle PC's dieses Profils komplett"));
        QCOMPARE(status->text(), status->toolTip());
        QVERIFY2(status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width(), qPrintable(status->text()));
        QVERIFY(status->fontMetrics().height() <= status->contentsRect().height());
        xdotool({QStringLiteral("windowactivate"), QString::number(bar.winId())});
        QVERIFY(QTest::qWaitForWindowActive(&bar));

        auto* screens = bar.findChild<QToolButton*>(QStringLiteral("ScreensButton"));
        QCOMPARE(screens->toolTip(), QStringLiteral("Bildschirmansicht einblenden / ausblenden"));
        test::pressButton(screens);
        const QRect expanded(screen.width() - 248, 0, 248, screen.height());
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(bar), expanded, 30000);
        QCOMPARE(bar.panelWidgets().size(), std::size_t(3));
        const QPoint places[3] = {{5, 5}, {125, 5}, {5, 115}};
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(bar.panelWidgets()[i]->geometry(), QRect(places[i], QSize(110, 100)));
            QCOMPARE(bar.shadowWidgets()[i]->geometry(), QRect(places[i] + QPoint(7, 7), QSize(110, 100)));
            QVERIFY(bar.panelWidgets()[i]->isVisible());
        }
        QCOMPARE(bar.panelWidgets()[1]->ClientSign(), QStringLiteral("PC02"));

        // Another program takes the focus: the bar collapses and stays on top.
        QProcess other;
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("AndereAnwendung"),
            QStringLiteral("-geometry"), QStringLiteral("400x300+%1+0").arg(screen.width() - 420), QStringLiteral("Hallo")});
        QVERIFY(other.waitForStarted());
        QString otherWindow;
        QTRY_VERIFY_WITH_TIMEOUT(!(otherWindow = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--classname"), QStringLiteral("AndereAnwendung")}).section(QLatin1Char('\n'), 0, 0)).isEmpty(), 30000);
        xdotool({QStringLiteral("windowactivate"), otherWindow});
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(bar), collapsed, 30000);
        QVERIFY(bar.isVisible());
        QVERIFY(!main.ScreenshotIntake);

        // The first press only collapses (it is so already), the second shows the thumbnails again.
        test::pressButton(screens);
        QTest::qWait(300);
        QCOMPARE(onScreen(bar), collapsed);
        test::pressButton(screens);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(bar), expanded, 30000);
        other.kill();
        other.waitForFinished();
    }
};

QTEST_MAIN(SpeedBarWindowTest)
#include "SpeedBarWindowTest.moc"
