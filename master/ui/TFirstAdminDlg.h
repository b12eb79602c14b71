#pragma once
// The first start's dialog: the administrator's login name and password (twice), in upper case
// as the sign-in delivers them. "Anlegen" creates the account; "Abbruch" ends the dialog with Cancel.
#include "master/core/TFirstAdminLogic.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFirstAdminDlg;
}

namespace varnel::master {

class TFirstAdminDlg : public QDialog {
    Q_OBJECT

public:
    TFirstAdminDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TFirstAdminDlg() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void create();

    std::unique_ptr<Ui::TFirstAdminDlg> ui;
    TFirstAdminLogic logic;
};

} // namespace varnel::master
