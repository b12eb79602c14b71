#include "client/ui/TInstallOptionsDlg.h"

#include "ui_TInstallOptionsDlg.h"

#include <QMessageBox>

namespace varnel::client {

TInstallOptionsDlg::TInstallOptionsDlg(TInstallOptionsLogic& logic, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TInstallOptionsDlg)
    , logic_(logic)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    connect(ui->WeiterButton, &QPushButton::clicked, this, &TInstallOptionsDlg::WeiterClick);
    connect(this, &QDialog::finished, this, &TInstallOptionsDlg::FormClose);
}

TInstallOptionsDlg::~TInstallOptionsDlg() = default;

void TInstallOptionsDlg::ask(std::function<void()> done)
{
    done_ = std::move(done);
    open();
}

void TInstallOptionsDlg::WeiterClick()
{
    logic_.ctrlAltDelLock = ui->CtrlAltDelCheck->isChecked();
    const QString warning = logic_.WeiterClick();
    if (warning.isEmpty()) {
        accept();
        return;
    }
    message_ = new QMessageBox(QMessageBox::Information, windowTitle(), QString(warning).replace('\r', '\n'),
                               QMessageBox::Ok, this);
    message_->setTextFormat(Qt::PlainText); // texts from the master are never markup
    message_->setAttribute(Qt::WA_DeleteOnClose);
    connect(message_, &QDialog::finished, this, [this] {
        message_ = nullptr;
        accept();
    });
    message_->open();
}

void TInstallOptionsDlg::FormClose()
{
    logic_.installVnc = ui->VncCheck->isChecked();
    logic_.ctrlAltDelLock = ui->CtrlAltDelCheck->isChecked();
    logic_.FormClose();
    if (std::function<void()> done = std::exchange(done_, {}))
        done();
}

} // namespace varnel::client
