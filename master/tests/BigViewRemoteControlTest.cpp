// Remote control clicks where the teacher points. The big view runs on the teacher's display under
// openbox (with-window-manager.sh, 1280x1024); the real agent runs on a pupil's display of its own
// (1024x768) with a probe window at a known place. The teacher's pointer and clicks come from
// xdotool, so the whole road is real: X pointer, the view's mapping, the command line, the agent's
// synthetic input, the probe's X event.
#include "TestDatabases.h"

#include "master/core/TMainObject.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RealAgent.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/Xdotool.h"
#include "master/ui/screens/TBigImageViewDlg.h"
#include "platform/JpegCodec.h"
#include "platform/testing/X11ProbeWindow.h"
#include "platform/testing/XvfbServer.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;
using namespace varnel::master;

namespace {

constexpr int basePort = 46200;
const QString clientGuid = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E7}");
const QSize pupilScreen(1024, 768);
// The probe window on the pupil's screen, and the point of it the teacher aims at.
const QRect probePlace(300, 200, 200, 100);
const QPoint target(350, 250);

// The teacher moves the pointer to `at` on the teacher's screen and, when asked, clicks there.
void pointAt(QPoint at, bool click)
{
    QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
    if (click)
        arguments << QStringLiteral("click") << QStringLiteral("1");
    test::xdotool(arguments);
}

QByteArray grayPicture(QSize size)
{
    Bitmap bitmap(size.width(), size.height());
    for (std::size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        bitmap.pixels[i] = bitmap.pixels[i + 1] = bitmap.pixels[i + 2] = 0x80;
        bitmap.pixels[i + 3] = 0xFF;
    }
    const std::string jpeg = JpegCodec::encode(bitmap, 60);
    return QByteArray(jpeg.data(), qsizetype(jpeg.size()));
}

bool near(int a, int b, int tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// The click the teacher made reaching the pupil's screen: the console's event loop runs until the
// pupil's pointer stands at `target` (within `tolerance`) and the probe has read a click. The probe
// is only polled, so the console goes on sending its lines meanwhile; the deadlines are generous
// because the machine may be busy with other tests.
std::optional<testing::X11ProbeWindow::Click> clickOnPupilsScreen(testing::X11ProbeWindow& probe, QPoint target,
    int tolerance)
{
    const auto pointerThere = [&] {
        const auto at = probe.pointer();
        return near(at.x, target.x(), tolerance) && near(at.y, target.y(), tolerance);
    };
    if (!QTest::qWaitFor(pointerThere, 20000))
        return std::nullopt;
    std::optional<testing::X11ProbeWindow::Click> click;
    QTest::qWaitFor([&] { return (click = probe.nextClick(0)).has_value(); }, 20000);
    return click;
}

} // namespace

class BigViewRemoteControlTest : public QObject {
    Q_OBJECT
private slots:
    void clicksLandWhereTheTeacherPoints()
    {
        testing::XvfbServer pupilDisplay(pupilScreen.width(), pupilScreen.height());
        QTemporaryDir clientHome;
        test::MasterFixture master(nullptr);
        TMainObject& main = master.main;
        main.BasePort = basePort;
        main.ImageRep = 0;
        test::seed::client(main.Connection(), clientGuid, QStringLiteral("PC01"));
        MasterCommandServer commandServer(main);
        commandServer.listen(quint16(basePort), QHostAddress(QStringLiteral("127.0.0.1")));
        test::RealAgent agent(clientHome.path(), pupilDisplay.name(), basePort, clientGuid);
        QVERIFY(agent.start());
        QTRY_VERIFY_WITH_TIMEOUT(
            main.Connection().scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERSIGN = 'PC01'")).toInt() == 1,
            15000);
        QTRY_VERIFY_WITH_TIMEOUT(agent.profileLogged(), 10000); // the profile that answered the sign-in
        testing::X11ProbeWindow probe(pupilDisplay.name(), probePlace.x(), probePlace.y(), probePlace.width(),
            probePlace.height(), 0x20C040);

        TBigImageViewDlg view(main);
        view.open(QStringLiteral("127.0.0.1"), QStringLiteral("Raum 1"), QStringLiteral("PC01"), grayPicture(pupilScreen));
        view.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The window manager has made it maximised before the teacher presses "Steuern".
        QTRY_VERIFY_WITH_TIMEOUT(view.isMaximized() && view.width() == 1280, 15000);
        view.findChild<QPushButton*>(QStringLiteral("ControlButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(view.logic().connected(), 15000);

        // Full screen: the pupil's 1024x768 stand centred in the 1280x1024, from 128,128.
        QTRY_COMPARE_WITH_TIMEOUT(view.geometry(), QRect(0, 0, 1280, 1024), 15000);
        auto* image = view.findChild<QLabel*>(QStringLiteral("Image"));
        QTRY_COMPARE(image->pixmap().size(), pupilScreen);
        pointAt(QPoint(128, 128) + target, true);
        auto click = clickOnPupilsScreen(probe, target, 0);
        QVERIFY(click);
        QCOMPARE(QPoint(click->rootX, click->rootY), target);

        // Beside the picture: the pupil's pointer stays, a click there sends nothing.
        pointAt(QPoint(60, 60), true);
        QTest::qWait(5 * BigImageView::MoveIntervalMs);
        QCOMPARE(QPoint(probe.pointer().x, probe.pointer().y), target);
        QVERIFY(!probe.nextClick(300));

        // A view smaller than the pupil's screen: the picture is shrunk into it, centred, and still
        // every click lands under the teacher's pointer (one teacher's pixel covers two of the
        // pupil's; the window manager may place the window a pixel off the asked place).
        view.showNormal();
        view.setGeometry(100, 150, 640, 400);
        const QSize fitted = pupilScreen.scaled(640, 400, Qt::KeepAspectRatio);
        QTRY_COMPARE_WITH_TIMEOUT(image->pixmap().size(), fitted, 15000);
        QTRY_COMPARE(view.findChild<QScrollArea*>(QStringLiteral("ImageArea"))->viewport()->size(), QSize(640, 400));
        const QPoint pictureOrigin = view.mapToGlobal(QPoint((640 - fitted.width()) / 2, (400 - fitted.height()) / 2));
        const QPoint onTarget = pictureOrigin
            + QPoint(target.x() * fitted.width() / pupilScreen.width(), target.y() * fitted.height() / pupilScreen.height());
        pointAt(onTarget, true);
        click = clickOnPupilsScreen(probe, target, 4);
        QVERIFY(click);
        QVERIFY2(near(click->rootX, target.x(), 4) && near(click->rootY, target.y(), 4),
            qPrintable(QStringLiteral("clicked at %1,%2").arg(click->rootX).arg(click->rootY)));
        // Near the picture's corner is near the pupil's corner.
        pointAt(pictureOrigin + QPoint(fitted.width() - 3, fitted.height() - 3), false);
        QTRY_VERIFY_WITH_TIMEOUT(probe.pointer().x >= pupilScreen.width() - 12 && probe.pointer().y >= pupilScreen.height() - 12, 15000);

        view.logic().EndRemoteControl();
        QVERIFY(agent.stop());
    }
};

QTEST_MAIN(BigViewRemoteControlTest)
#include "BigViewRemoteControlTest.moc"
