#include "client/ui/TReceiveMessageDlg.h"

#include "client/ui/ScreenMiddle.h"
#include "ui_TReceiveMessageDlg.h"

#include <QCloseEvent>

namespace varnel::client {

TReceiveMessageDlg::TReceiveMessageDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::TReceiveMessageDlg>())
{
    ui->setupUi(this);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

TReceiveMessageDlg::~TReceiveMessageDlg() = default;

void TReceiveMessageDlg::showMessage(const TeacherMessage& message)
{
    if (isVisible())
        covered_.push_back(shown_);
    display(message);
}

void TReceiveMessageDlg::closeEvent(QCloseEvent* event)
{
    // The pupil closes one message at a time; a covered one comes back before the window goes.
    if (!covered_.empty()) {
        event->ignore();
        display(covered_.back());
        covered_.pop_back();
        return;
    }
    QWidget::closeEvent(event);
}

void TReceiveMessageDlg::display(const TeacherMessage& message)
{
    shown_ = message;
    ui->Label1->setText(message.sender);
    ui->Memo1->setText(message.text);
    if (!isVisible()) {
        placeInScreenMiddle(*this);
        show();
    }
    raise();
    activateWindow();
}

QString TReceiveMessageDlg::senderText() const
{
    return ui->Label1->text();
}

QString TReceiveMessageDlg::messageText() const
{
    return ui->Memo1->text();
}

} // namespace varnel::client
