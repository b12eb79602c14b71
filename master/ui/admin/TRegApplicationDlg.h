#pragma once
// "Registrierte Programme": one room's stored program tree with its icons, the profile folders in
// bold yellow; "Löschen" removes the room's registration rows. Made for one room and window-modal;
// it goes when it closes.
#include "master/core/admin/TRegApplicationLogic.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TRegApplicationDlg;
}

namespace varnel::master {

class TRegApplicationDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRegApplicationDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TRegApplicationDlg() override;

    // Loads the room's tree and shows the viewer.
    void ShowProgramTree(const QString& room);
    admin::TRegApplicationLogic& logic() { return viewerLogic; }

private:
    std::unique_ptr<Ui::TRegApplicationDlg> ui;
    admin::TRegApplicationLogic viewerLogic;
};

} // namespace varnel::master
