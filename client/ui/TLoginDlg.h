#pragma once
// The client's teacher sign-in dialog, which guards "Optionen" and "Beenden": user name and
// password, both turned into upper case, the password masked. The master checks them (`SECURE`);
// the dialog ends with OK only when it accepts. It never blocks: the answer arrives later.
#include "client/core/TeacherSignIn.h"

#include <QDialog>

#include <functional>
#include <memory>

class QMessageBox;

namespace Ui {
class TLoginDlg;
}

namespace varnel::client {

class TLoginDlg : public QDialog {
    Q_OBJECT
public:
    // `help` opens a help topic; without one the help button is disabled.
    explicit TLoginDlg(TeacherSignIn& signIn, std::function<void(const QString&)> help = {}, QWidget* parent = nullptr);
    ~TLoginDlg() override;

    // Opens the dialog; `accepted` runs once when the teacher has been let through.
    void ask(std::function<void()> accepted);

    // The message box the dialog shows at the moment (for tests), or nothing.
    QMessageBox* message() const { return message_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void signIn();
    void showMessage(int icon, const QString& text);

    std::unique_ptr<Ui::TLoginDlg> ui;
    TeacherSignIn& signIn_;
    std::function<void()> accepted_;
    QMessageBox* message_ = nullptr;
    bool waiting_ = false;
};

} // namespace varnel::client
