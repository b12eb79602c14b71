#include "master/ui/admin/AdminWindows.h"

#include "master/ui/TMainFormDlg.h"
#include "master/ui/admin/TExtensionMainDlg.h"
#include "master/ui/admin/TRegClientsGridDlg.h"
#include "master/ui/admin/TUsers.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace varnel::master {

AdminWindows::AdminWindows(TMainFormDlg& form)
    : mainForm(form), profileWindows(form.mainObject(), starter, [this] { return mainForm.helpOpener(); })
{
    using MainButton = TMainFormDlg::MainButton;
    mainForm.setWindowFactory(MainButton::Benutzer, [this](TMainFormDlg& f) -> QWidget* {
        auto* window = new TUsers(f.mainObject(), starter);
        window->setHelpOpener(f.helpOpener());
        usersWindow = window;
        f.mdiArea()->addSubWindow(window)->resize(800, 500);
        return window;
    });
    mainForm.setWindowFactory(MainButton::Clients, [this](TMainFormDlg& f) -> QWidget* {
        auto* window = new TRegClientsGridDlg(f.mainObject(), starter);
        window->setHelpOpener(f.helpOpener());
        clientsWindow = window;
        f.mdiArea()->addSubWindow(window)->setWindowState(Qt::WindowMaximized);
        return window;
    });
    // Every press of "Clients" shows the list afresh.
    connect(&mainForm, &TMainFormDlg::windowShown, this, [this](MainButton which) {
        if (which == MainButton::Clients && clientsWindow)
            clientsWindow->ShowClients();
    });
    mainForm.setWindowFactory(MainButton::Extras, [this](TMainFormDlg& f) -> QWidget* {
        auto* window = new TExtensionMainDlg(f.mainObject().Extras);
        extrasWindow = window;
        f.mdiArea()->addSubWindow(window)->setWindowState(Qt::WindowMaximized);
        return window;
    });
}

AdminWindows::~AdminWindows() = default;

TUsers* AdminWindows::users() const
{
    return usersWindow;
}

TExtensionMainDlg* AdminWindows::extras() const
{
    return extrasWindow;
}

TRegClientsGridDlg* AdminWindows::clients() const
{
    return clientsWindow;
}

} // namespace varnel::master
