#include "master/ui/rooms/TClassDeleteDlg.h"

#include "master/core/rooms/EditorMode.h"
#include "ui_TClassDeleteDlg.h"

namespace varnel::master::rooms {

TClassDeleteDlg::TClassDeleteDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TClassDeleteDlg), deleteLogic(main)
{
    ui->setupUi(this);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->RunButton, &QPushButton::clicked, this, [this] {
        deleteLogic.movePupils = ui->MoveRadio->isChecked();
        deleteLogic.targetClass = ui->ClassBox->currentData().toString();
        if (deleteLogic.Execute())
            accept();
    });
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(EditorMode::HelpTopic);
    });
}

TClassDeleteDlg::~TClassDeleteDlg() = default;

void TClassDeleteDlg::OpenClassDelete(const QString& classIdent)
{
    deleteLogic.open(classIdent);
    ui->ClassText->setText(TClassDeleteLogic::Intro + deleteLogic.className());
    ui->ClassBox->clear();
    for (const db::ClassRow& row : deleteLogic.otherClasses())
        ui->ClassBox->addItem(row.sign.trimmed(), row.ident.trimmed());
    ui->MoveRadio->setEnabled(deleteLogic.canMove());
    (deleteLogic.movePupils ? ui->MoveRadio : ui->DeleteRadio)->setChecked(true);
    setModal(true);
    open();
}

} // namespace varnel::master::rooms
