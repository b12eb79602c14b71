#pragma once
// "Laufende Anwendungen": the programs running on one pupil PC, named and drawn by the room's
// program tree. Made once and reused; it opens (window-modal, without a nested event loop) when
// its logic has the PC's list. The logic (TRunningAppsLogic) fetches, names and kills.
#include "master/core/screens/TRunningAppsLogic.h"
#include "platform/ui/HelpTopics.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TRunningAppsDlg;
}

namespace varnel::master {

class ReusedWindowParent;

class TRunningAppsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRunningAppsDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TRunningAppsDlg() override;

    TRunningAppsLogic& logic() { return runningApps; }
    void setHelpOpener(OpenHelpTopic opener);

private:
    void appear();
    void showRows();
    void killFocused();

    std::unique_ptr<Ui::TRunningAppsDlg> ui;
    // Opens it over the window it was opened from.
    ReusedWindowParent* overOpener = nullptr;
    TRunningAppsLogic runningApps;
    OpenHelpTopic helpOpener;
};

} // namespace varnel::master
