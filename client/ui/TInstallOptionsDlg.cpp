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
    // Above the agent's information window, which stays on top of the desktop: the person
    // registering the PC must see and answer this dialog.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(ui->WeiterButton, &QPushButton::clicked, this, &TInstallOptionsDlg::WeiterClick);
    connect(this, &QDialog::finished, this, &TInstallOptionsDlg::FormClose);
}

TInstallOptionsDlg::~TInstallOptionsDlg() = default;

void TInstallOptionsDlg::ask(std::function<void(const QStringList& failedSteps)> done)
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
    showMessage(QMessageBox::Information, warning, [this] { accept(); });
}

void TInstallOptionsDlg::showMessage(QMessageBox::Icon icon, const QString& text, std::function<void()> then)
{
    message_ = new QMessageBox(icon, windowTitle(), QString(text).replace('\r', '\n'), QMessageBox::Ok, this);
    message_->setTextFormat(Qt::PlainText);
    message_->setAttribute(Qt::WA_DeleteOnClose);
    connect(message_, &QDialog::finished, this, [this, then = std::move(then)] {
        message_ = nullptr;
        then();
    });
    message_->open();
}

void TInstallOptionsDlg::FormClose()
{
    logic_.installVnc = ui->VncCheck->isChecked();
    logic_.ctrlAltDelLock = ui->CtrlAltDelCheck->isChecked();
    logic_.FormClose();
    const auto finish = [this] {
        if (std::function<void(const QStringList&)> done = std::exchange(done_, {}))
            done(logic_.failedSteps());
    };
    if (logic_.installNotice().isEmpty())
        return finish();
    showMessage(QMessageBox::Warning, logic_.installNotice(), finish);
}

} // namespace varnel::client
