#pragma once
// The account dialog ("Benutzer", "Programmbenutzer"): login name, password (masked) and full
// name of one teacher account; new in mode 1, changed in mode 2. Its logic is TUserDlgLogic.
// Opened for one use; deletes itself when closed.
#include "master/core/admin/TUserDlgLogic.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TUserDlg;
}

namespace varnel::master {

class TMainObject;

class TUserDlg : public QDialog {
    Q_OBJECT

public:
    TUserDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TUserDlg() override;

    admin::TUserDlgLogic& logic() { return dialogLogic; }
    void setHelpOpener(std::function<void(const QString&)> opener);
    // `OpenUserDialog`: fills the fields for this mode and account and shows the dialog modally
    // (without waiting: `finished` tells when it closes, with OK after a save).
    void OpenUserDialog(int mode, const QString& ident);

protected:
    void reject() override;

private:
    void showState(bool moveFocus);
    void apply(bool goOn);

    std::unique_ptr<Ui::TUserDlg> ui;
    admin::TUserDlgLogic dialogLogic;
    std::function<void(const QString&)> helpOpener;
    bool savedBefore = false; // something was saved by "Speichern" or "Neuanlage"
};

} // namespace varnel::master
