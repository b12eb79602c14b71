#include "master/ui/screens/ScreenWindows.h"

#include "master/core/screens/MessageSender.h"
#include "master/core/server/TImageServer.h"
#include "master/ui/screens/TBigImageViewDlg.h"
#include "master/ui/OpenerWindow.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/TVNCControlWindowDlg.h"
#include "master/ui/screens/TReceiveMessageDlg.h"
#include "master/ui/screens/TRunningAppsDlg.h"
#include "master/ui/screens/TScreenShotViewGridDlg.h"
#include "master/ui/screens/TSpeedBarDlg.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include <QMdiArea>
#include <QMdiSubWindow>

namespace varnel::master {

ScreenWindows::ScreenWindows(TMainFormDlg& form)
    : mainForm(form), messages(new TReceiveMessageDlg(form.mainObject(), &form)),
      vnc(new TVNCControlWindowDlg(form.mainObject(), &form)),
      runningAppsWindow(new TRunningAppsDlg(form.mainObject(), &form))
{
    TMainObject& main = mainForm.mainObject();
    mainForm.setWindowFactory(TMainFormDlg::MainButton::Bildschirme, [this, &main](TMainFormDlg& owner) {
        auto* window = new TScreenShotViewGridDlg(main);
        gridWindow = window;
        connect(window, &TScreenShotViewGridDlg::bigImageRequested, this, &ScreenWindows::openBigView);
        connect(window, &TScreenShotViewGridDlg::messageRequested, &main, &TMainObject::OpenClientMessage);
        window->setHelpOpener(mainForm.helpOpener());
        connect(window, &TScreenShotViewGridDlg::vncRequested, &vnc->logic(), &TVNCControlWindowLogic::StartAndOpen);
        connect(window, &TScreenShotViewGridDlg::processListRequested, this,
                [&main](const QString& address, const QString& room, const QString& clientSign) {
                    main.OpenRunningApps(address, room, room + QStringLiteral(" / ") + clientSign);
                });
        owner.mdiArea()->addSubWindow(window)->setWindowState(Qt::WindowMaximized);
        return window;
    });
    // A window of its own, on top of every other, while the main window is hidden.
    mainForm.setWindowFactory(TMainFormDlg::MainButton::SpeedBar, [this, &main](TMainFormDlg& owner) -> QWidget* {
        auto* bar = new TSpeedBarDlg(main, &owner);
        speedBarWindow = bar;
        connect(bar, &TSpeedBarDlg::bigImageRequested, this, &ScreenWindows::speedBarBigView);
        connect(bar, &TSpeedBarDlg::messageRequested, &main, &TMainObject::OpenClientMessage);
        connect(bar, &TSpeedBarDlg::vncRequested, &vnc->logic(), &TVNCControlWindowLogic::StartAndOpen);
        connect(&bar->logic(), &TSpeedBarLogic::normalViewRequested, this, [this, bar] {
            mainForm.logic().SpeedBarMode = false;
            bar->hide();
            mainForm.show();
        });
        return bar;
    });
    // On every press, also when the grid is open already.
    connect(&mainForm, &TMainFormDlg::windowShown, this, [this](TMainFormDlg::MainButton which) {
        if (which == TMainFormDlg::MainButton::Bildschirme && gridWindow)
            gridWindow->opened();
    });
    mainForm.setThumbnailGridMaximised([this] {
        const QWidget* frame = gridWindow ? gridWindow->parentWidget() : nullptr; // its sub-window
        return frame && frame->isMaximized();
    });
    // The one way to the message dialog for one client: the central object's OpenClientMessage.
    connect(&main, &TMainObject::clientMessageRequested, &messages->logic(), &MessageSender::OpenForClient);
    connect(&main, &TMainObject::treeMessageRequested, &messages->logic(),
        [logic = &messages->logic()](int mode, const ConsoleTreeRows& rows) {
            logic->OpenForTree(MessageSender::Mode(mode), rows);
        });
    // The one way to "Laufende Anwendungen": the central object's OpenRunningApps.
    runningAppsWindow->setHelpOpener(mainForm.helpOpener());
    connect(&main, &TMainObject::runningAppsRequested, &runningAppsWindow->logic(), &TRunningAppsLogic::OpenRunningApps);
    // The one way to the VNC window for other areas: the central object's OpenVncWindow.
    connect(&main, &TMainObject::vncWindowRequested, &vnc->logic(), &TVNCControlWindowLogic::StartAndOpen);

    auto* imageServer = dynamic_cast<TImageServer*>(mainForm.logic().servers().ImageServer.get());
    if (!imageServer)
        return;
    ImageIntake::Receivers& receivers = imageServer->intake().receivers();
    receivers.ScreenShot = [this](const QByteArray& block, const QString& address) {
        if (gridWindow)
            gridWindow->logic().ReceiveScreen(block, address);
    };
    receivers.BigImage = [this](const QByteArray& block, const QString& address) {
        if (bigViewWindow)
            bigViewWindow->logic().pictureArrived(block, address);
    };
    receivers.SpeedBarScreenShot = [this](const QByteArray& block, const QString& address) {
        if (speedBarWindow)
            speedBarWindow->logic().ReceiveScreen(block, address);
    };
    receivers.speedBarMode = [this] { return mainForm.logic().SpeedBarMode; };
}

ScreenWindows::~ScreenWindows() = default;

TScreenShotViewGridDlg* ScreenWindows::grid() const
{
    return gridWindow;
}

TBigImageViewDlg* ScreenWindows::bigView() const
{
    return bigViewWindow;
}

TSpeedBarDlg* ScreenWindows::speedBar() const
{
    return speedBarWindow;
}

void ScreenWindows::speedBarBigView(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg)
{
    if (!mainForm.mainObject().BigImageIntake) {
        openBigView(address, room, clientSign, jpeg);
        return;
    }
    if (bigViewWindow && bigViewWindow->logic().address() == address)
        bigViewWindow->logic().pictureArrived(jpeg, address);
}

void ScreenWindows::openBigView(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg)
{
    // Over the window that asked for the picture (the live seat plan stays on top of the main
    // window), but not over the big view it replaces, which goes now.
    QWidget* opener = frontWindow(&mainForm);
    if (bigViewWindow && (opener == bigViewWindow || bigViewWindow->isAncestorOf(opener)))
        opener = bigViewWindow->parentWidget();
    if (bigViewWindow)
        bigViewWindow->close(); // one big view at a time
    auto* view = new TBigImageViewDlg(mainForm.mainObject(), opener);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowModality(Qt::ApplicationModal);
    view->open(address, room, clientSign, jpeg);
    view->setHelpOpener(mainForm.helpOpener());
    connect(view, &TBigImageViewDlg::messageRequested, &mainForm.mainObject(), &TMainObject::OpenClientMessage);
    bigViewWindow = view;
    showBesideSpeedBar(view);
}

void ScreenWindows::showBesideSpeedBar(QWidget* view) const
{
    // The speed bar stays on top at the screen's right edge: a big view maximised under it would
    // lose its title bar's close button there, so it takes the room left of the bar.
    if (!speedBarWindow || !speedBarWindow->isVisible()) {
        view->showMaximized();
        return;
    }
    const QScreen* screen = speedBarWindow->screen() ? speedBarWindow->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const int right = std::min(area.right(), speedBarWindow->frameGeometry().left() - 1);
    view->move(area.topLeft());
    view->resize(std::max(320, right - area.left() + 1 - FrameAllowance.width()), area.height() - FrameAllowance.height());
    view->show();
}

} // namespace varnel::master
