#include "client/ui/TReceiveMessageDlg.h"

#include "client/ui/ScreenMiddle.h"
#include "ui_TReceiveMessageDlg.h"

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
