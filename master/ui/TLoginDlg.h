#pragma once
// The teacher sign-in dialog: login name and password, both in upper case, the password masked.
// "Anmelden" (or Enter in the password field) checks them; "Abbruch" ends the dialog with Cancel.
// Attempts are unlimited; a failed one keeps the texts.
#include "master/core/TLoginLogic.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TLoginDlg;
}

namespace varnel::master {

class TLoginDlg : public QDialog {
    Q_OBJECT

public:
    // `help` opens a help topic; without one the help button is disabled.
    TLoginDlg(TMainObject& main, std::function<void(const QString&)> help = {}, QWidget* parent = nullptr);
    ~TLoginDlg() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void signIn();

    std::unique_ptr<Ui::TLoginDlg> ui;
    TLoginLogic logic;
};

} // namespace varnel::master
