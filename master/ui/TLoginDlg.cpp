#include "master/ui/TLoginDlg.h"

#include "platform/ui/HelpTopics.h"
#include "platform/ui/UpperCaseEdit.h"
#include "ui_TLoginDlg.h"

namespace varnel::master {

TLoginDlg::TLoginDlg(TMainObject& main, std::function<void(const QString&)> help, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(new Ui::TLoginDlg), logic(main)
{
    ui->setupUi(this);
    makeUpperCase(ui->UserNameEdit);
    makeUpperCase(ui->PasswordEdit);
    maskWithAsterisks(ui->PasswordEdit);
    bindHelpButton(*ui->HelpButton, QStringLiteral("masterersterstart"), std::move(help));
    connect(ui->LoginButton, &QPushButton::clicked, this, &TLoginDlg::signIn);
    connect(ui->PasswordEdit, &QLineEdit::returnPressed, this, &TLoginDlg::signIn);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TLoginDlg::~TLoginDlg() = default;

void TLoginDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->UserNameEdit->setFocus();
}

void TLoginDlg::signIn()
{
    if (logic.CheckSignIn(ui->UserNameEdit->text(), ui->PasswordEdit->text()))
        accept();
}

} // namespace varnel::master
