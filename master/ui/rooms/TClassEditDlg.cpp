#include "master/ui/rooms/TClassEditDlg.h"

#include "master/ui/rooms/EditorButtons.h"
#include "ui_TClassEditDlg.h"

namespace varnel::master::rooms {

TClassEditDlg::TClassEditDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TClassEditDlg), editLogic(main)
{
    ui->setupUi(this);
    connect(ui->ClassName, &QLineEdit::textEdited, &editLogic, &TClassEditLogic::setName);
    connectEditorButtons(*this, editLogic, {ui->CloseButton, ui->NewButton, ui->SaveButton, ui->HelpButton},
        [this] { showState(); }, helpOpener);
}

TClassEditDlg::~TClassEditDlg() = default;

void TClassEditDlg::OpenClassEditor(int mode, const QString& classIdent)
{
    editLogic.open(mode, classIdent);
    showState();
    setModal(true);
    open();
}

void TClassEditDlg::showState()
{
    ui->Header->setText(editLogic.header());
    ui->ClassName->setText(editLogic.name());
    ui->ClassName->setFocus();
}

} // namespace varnel::master::rooms
