#include "client/ui/TLoginDlg.h"

#include "platform/ui/HelpTopics.h"
#include "platform/ui/UpperCaseEdit.h"
#include "ui_TLoginDlg.h"

#include <QMessageBox>
#include <QPointer>

namespace varnel::client {

TLoginDlg::TLoginDlg(TeacherSignIn& signIn, std::function<void(const QString&)> help, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TLoginDlg)
    , signIn_(signIn)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    makeUpperCase(ui->UserNameEdit);
    makeUpperCase(ui->PasswordEdit);
    maskWithAsterisks(ui->PasswordEdit);
    bindHelpButton(*ui->HelpButton, QStringLiteral("programmanmeldung"), std::move(help));
    connect(ui->LoginButton, &QPushButton::clicked, this, &TLoginDlg::signIn);
    connect(ui->PasswordEdit, &QLineEdit::returnPressed, this, &TLoginDlg::signIn);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, [this] {
        if (std::function<void()> accepted = std::exchange(accepted_, {}))
            accepted();
    });
    connect(this, &QDialog::rejected, this, [this] { accepted_ = {}; });
}

TLoginDlg::~TLoginDlg() = default;

void TLoginDlg::ask(std::function<void()> accepted)
{
    accepted_ = std::move(accepted);
    show();
    raise();
    activateWindow();
}

void TLoginDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->UserNameEdit->clear();
    ui->PasswordEdit->clear();
    ui->UserNameEdit->setFocus();
    if (!signIn_.canSignIn())
        showMessage(QMessageBox::Information,
                    QStringLiteral("Anmeldung zur Zeit nicht möglich, da keine Verbindung zum Server besteht!"));
}

void TLoginDlg::signIn()
{
    if (waiting_)
        return;
    waiting_ = true;
    ui->LoginButton->setEnabled(false);
    QPointer<TLoginDlg> self(this);
    signIn_.CheckLogin(ui->UserNameEdit->text(), ui->PasswordEdit->text(),
                       [self](TeacherSignIn::Outcome outcome, const QString& error) {
                           if (!self)
                               return;
                           self->waiting_ = false;
                           self->ui->LoginButton->setEnabled(true);
                           switch (outcome) {
                           case TeacherSignIn::Outcome::Accepted:
                               self->accept();
                               break;
                           case TeacherSignIn::Outcome::Refused:
                               self->showMessage(QMessageBox::Critical,
                                                 QStringLiteral("Benutzername oder Passwort falsch! Zugriff verweigert!"));
                               break;
                           case TeacherSignIn::Outcome::Failed:
                               self->showMessage(QMessageBox::Critical, error);
                               break;
                           }
                       });
}

void TLoginDlg::showMessage(int icon, const QString& text)
{
    if (message_)
        message_->deleteLater();
    message_ = new QMessageBox(static_cast<QMessageBox::Icon>(icon), windowTitle(), text, QMessageBox::Ok, this);
    message_->setAttribute(Qt::WA_DeleteOnClose);
    connect(message_, &QObject::destroyed, this, [this, box = message_] {
        if (message_ == box)
            message_ = nullptr;
    });
    message_->open();
}

} // namespace varnel::client
