#include "client/ui/TLessonUserReactDlg.h"

#include "client/ui/ScreenMiddle.h"
#include "ui_TLessonUserReactDlg.h"

#include <QMessageBox>

namespace varnel::client {

TLessonUserReactDlg::TLessonUserReactDlg(LessonTask& task, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TLessonUserReactDlg>())
    , task_(task)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    connect(ui->ConfirmButton, &QPushButton::clicked, this, &TLessonUserReactDlg::BestaetigenClick);
    connect(this, &QDialog::finished, &task_, &LessonTask::confirmationClosed);
    connect(&task_, &LessonTask::confirmationRequested, this, &TLessonUserReactDlg::ask);
    connect(&task_, &LessonTask::confirmationWithdrawn, this, &TLessonUserReactDlg::withdraw);
}

TLessonUserReactDlg::~TLessonUserReactDlg() = default;

void TLessonUserReactDlg::ask(const LessonSummary& summary)
{
    ui->SubjectLabel->setText(summary.subjectArea);
    ui->TopicLabel->setText(summary.topic);
    ui->TimeLabel->setText(summary.time);
    for (QLineEdit* edit : {ui->KlasseEdit, ui->NameEdit, ui->VornameEdit})
        edit->clear();
    if (!isVisible()) {
        placeInScreenMiddle(*this);
        open();
    }
    raise();
    activateWindow();
    ui->KlasseEdit->setFocus();
}

void TLessonUserReactDlg::BestaetigenClick()
{
    const auto missing = task_.confirm(ui->KlasseEdit->text(), ui->NameEdit->text(), ui->VornameEdit->text());
    if (!missing) {
        accept();
        return;
    }
    QLineEdit* empty = box(missing->box);
    message_ = new QMessageBox(QMessageBox::Information, windowTitle(), missing->message, QMessageBox::Ok, this);
    message_->setAttribute(Qt::WA_DeleteOnClose);
    connect(message_, &QMessageBox::finished, empty, [empty] { empty->setFocus(); });
    message_->open();
}

void TLessonUserReactDlg::withdraw()
{
    if (message_)
        message_->close();
    if (isVisible())
        reject();
}

QLineEdit* TLessonUserReactDlg::box(LessonTask::ConfirmationBox which) const
{
    switch (which) {
    case LessonTask::ConfirmationBox::Klasse:
        return ui->KlasseEdit;
    case LessonTask::ConfirmationBox::Name:
        return ui->NameEdit;
    case LessonTask::ConfirmationBox::Vorname:
        break;
    }
    return ui->VornameEdit;
}

} // namespace varnel::client
