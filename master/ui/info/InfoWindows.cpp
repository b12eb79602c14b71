#include "master/ui/info/InfoWindows.h"

#include "master/ui/TMainFormDlg.h"
#include "master/ui/info/TMainInfoWindowDlg.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <unistd.h>

namespace varnel::master {

bool InfoWindows::newsAllowed()
{
    return ::geteuid() != 0;
}

InfoWindows::InfoWindows(TMainFormDlg& mainForm)
    : window(new TMainInfoWindowDlg(mainForm.mainObject(), newsAllowed(), &mainForm))
{
    window->hide(); // until "Information" puts it into the main window's area
    connect(&mainForm.logic(), &TMainFormLogic::versionKnown, &window->logic(), &TMainInfoWindowLogic::FillInfoWindow);
    mainForm.setWindowFactory(TMainFormDlg::MainButton::Information, [this](TMainFormDlg& owner) -> QWidget* {
        QMdiSubWindow* frame = owner.mdiArea()->addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose, false); // closed, it is only hidden
        frame->setWindowState(Qt::WindowMaximized);
        return window;
    });
    connect(&window->logic(), &TMainInfoWindowLogic::settingsRequested, &mainForm,
        [&mainForm] { mainForm.EditSettingsAtStart([](bool) {}); });
    connect(&mainForm, &TMainFormDlg::windowShown, this, [this](TMainFormDlg::MainButton which) {
        if (which == TMainFormDlg::MainButton::Information)
            window->showPage(TMainInfoWindowDlg::InformationPage);
    });
}

InfoWindows::~InfoWindows() = default;

} // namespace varnel::master
