#include "master/ui/all/MasterWindows.h"

#include "master/ui/TPropertysDlg.h"
#include "master/ui/TVNCControlWindowDlg.h"
#include "master/ui/console/TActiveConnectDlg.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace varnel::master {

MasterWindows::MasterWindows(TMainFormDlg& mainForm)
    : screenWindows(mainForm), adminWindows(mainForm), infoWindows(mainForm), roomWindows(mainForm),
      lessonWindows(mainForm)
{
    QObject::connect(&roomWindows, &rooms::RoomWindows::bigViewRequested, &screenWindows, &ScreenWindows::openBigView);
    QObject::connect(&roomWindows, &rooms::RoomWindows::vncRequested, &screenWindows.vncWindow().logic(),
        &TVNCControlWindowLogic::StartAndOpen);
    mainForm.setWindowFactory(TMainFormDlg::MainButton::Restriktionen, [this](TMainFormDlg& form) -> QWidget* {
        auto* console = new TActiveConnectDlg(form.mainObject());
        console->setHelpOpener(form.helpOpener());
        console->offerSeatPlan(true);
        QObject::connect(console, &TActiveConnectDlg::seatPlanRequested, &roomWindows, [this] { roomWindows.ShowPlanFor(); });
        form.mdiArea()->addSubWindow(console)->setWindowState(Qt::WindowMaximized);
        return console;
    });
    mainForm.setSettingsDialogFactory(
        [](TMainObject& main, QWidget* owner) -> QDialog* { return new TPropertysDlg(main, owner); });
}

} // namespace varnel::master
