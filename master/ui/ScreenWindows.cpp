#include "master/ui/ScreenWindows.h"

#include "master/core/screens/TImageServer.h"
#include "master/ui/TBigImageViewDlg.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/TReceiveMessageDlg.h"
#include "master/ui/TScreenShotViewGridDlg.h"
#include "master/ui/TVNCControlWindowDlg.h"

namespace varnel::master {

ScreenWindows::ScreenWindows(TMainFormDlg& form)
    : mainForm(form), messages(new TReceiveMessageDlg(form.mainObject(), &form)),
      vnc(new TVNCControlWindowDlg(form.mainObject(), &form))
{
    TMainObject& main = mainForm.mainObject();
    mainForm.setWindowFactory(TMainFormDlg::MainButton::Bildschirme, [this, &main](TMainFormDlg&) {
        auto* window = new TScreenShotViewGridDlg(main);
        gridWindow = window;
        connect(window, &TScreenShotViewGridDlg::bigImageRequested, this, &ScreenWindows::openBigView);
        connect(window, &TScreenShotViewGridDlg::messageRequested, this, &ScreenWindows::OpenClientMessage);
        window->setHelpOpener(mainForm.helpOpener());
        connect(window, &TScreenShotViewGridDlg::vncRequested, &vnc->logic(), &TVNCControlWindowLogic::StartAndOpen);
        // The main window shows it in its area; the profile box is filled once it is there.
        QMetaObject::invokeMethod(window, &TScreenShotViewGridDlg::FillProfileBox, Qt::QueuedConnection);
        return window;
    });
    mainForm.setThumbnailGridMaximised([this] { return gridWindow && gridWindow->window()->isMaximized(); });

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

void ScreenWindows::openBigView(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg)
{
    if (bigViewWindow)
        bigViewWindow->close(); // one big view at a time
    auto* view = new TBigImageViewDlg(mainForm.mainObject(), &mainForm);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowModality(Qt::ApplicationModal);
    view->open(address, room, clientSign, jpeg);
    view->setHelpOpener(mainForm.helpOpener());
    connect(view, &TBigImageViewDlg::messageRequested, this, &ScreenWindows::OpenClientMessage);
    bigViewWindow = view;
    view->showMaximized();
}

void ScreenWindows::OpenClientMessage(const QString& room, const QString& clientSign)
{
    const QString ident = mainForm.mainObject().FindConnectedClient(room, clientSign);
    if (ident.isEmpty())
        return;
    messages->logic().OpenForClient(ident, room.trimmed() + QStringLiteral(" / ") + clientSign.trimmed());
}

} // namespace varnel::master
