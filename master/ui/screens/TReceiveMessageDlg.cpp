#include "master/ui/screens/TReceiveMessageDlg.h"

#include "ui_TReceiveMessageDlg.h"

#include "master/core/TMainObject.h"
#include "master/ui/OpenerWindow.h"

namespace varnel::master {

TReceiveMessageDlg::TReceiveMessageDlg(TMainObject& mainObject, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TReceiveMessageDlg>()), main(mainObject), sender(mainObject)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    overOpener = new ReusedWindowParent(*this);
    connect(&sender, &MessageSender::openRequested, this, [this] {
        overOpener->placeOverFrontWindow();
        ui->Label1->setText(sender.senderLabel());
        ui->Label4->setText(sender.targetLabel());
        ui->Memo1->clear();
        show();
        raise();
        activateWindow();
        ui->Memo1->setFocus();
    });
    connect(ui->SendButton, &QPushButton::clicked, this, [this] {
        sender.SendMessages(ui->Memo1->toPlainText());
        accept();
    });
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, &TReceiveMessageDlg::keepWithinLimit);
}

TReceiveMessageDlg::~TReceiveMessageDlg() = default;

void TReceiveMessageDlg::keepWithinLimit()
{
    const QString text = ui->Memo1->toPlainText();
    const int fitting = MessageSender::fittingLength(main.SignedInUser.USR_FULLNAME, text);
    if (fitting >= text.size())
        return;
    const QSignalBlocker block(ui->Memo1);
    ui->Memo1->setPlainText(text.left(fitting));
    ui->Memo1->moveCursor(QTextCursor::End);
}

} // namespace varnel::master
