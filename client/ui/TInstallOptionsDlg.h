#pragma once
// The install dialog: the VNC server as a service and the Ctrl+Alt+Del lock, both offered ticked.
// When it closes, by "Weiter" or otherwise, its logic sets the PC up (TInstallOptionsLogic), and a
// firewall service left out for its signature is told in a message box before the caller goes on.
#include "client/core/TInstallOptionsLogic.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <memory>

namespace Ui {
class TInstallOptionsDlg;
}

namespace varnel::client {

class TInstallOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInstallOptionsDlg(TInstallOptionsLogic& logic, QWidget* parent = nullptr);
    ~TInstallOptionsDlg() override;

    // Opens the dialog; `done` runs once it has closed and the installation has run, with the
    // steps that failed.
    void ask(std::function<void(const QStringList& failedSteps)> done);

    QMessageBox* message() const { return message_; }

private:
    void WeiterClick();
    void FormClose();
    void showMessage(QMessageBox::Icon icon, const QString& text, std::function<void()> then);

    std::unique_ptr<Ui::TInstallOptionsDlg> ui;
    TInstallOptionsLogic& logic_;
    std::function<void(const QStringList&)> done_;
    QMessageBox* message_ = nullptr;
};

} // namespace varnel::client
