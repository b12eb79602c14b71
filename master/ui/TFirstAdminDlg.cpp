#include "master/ui/TFirstAdminDlg.h"

#include "platform/ui/UpperCaseEdit.h"
#include "ui_TFirstAdminDlg.h"

namespace varnel::master {

TFirstAdminDlg::TFirstAdminDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(new Ui::TFirstAdminDlg),
      logic(main)
{
    ui->setupUi(this);
    for (QLineEdit* edit : {ui->UserNameEdit, ui->PasswordEdit, ui->RepeatEdit})
        makeUpperCase(edit);
    maskWithAsterisks(ui->PasswordEdit);
    maskWithAsterisks(ui->RepeatEdit);
    connect(ui->CreateButton, &QPushButton::clicked, this, &TFirstAdminDlg::create);
    connect(ui->RepeatEdit, &QLineEdit::returnPressed, this, &TFirstAdminDlg::create);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TFirstAdminDlg::~TFirstAdminDlg() = default;

void TFirstAdminDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->UserNameEdit->setFocus();
}

void TFirstAdminDlg::create()
{
    if (logic.Create(ui->UserNameEdit->text(), ui->PasswordEdit->text(), ui->RepeatEdit->text()))
        accept();
}

} // namespace varnel::master
