#include "master/ui/rooms/TStudentEditDlg.h"

#include "master/ui/rooms/TClassEditDlg.h"
#include "master/ui/rooms/EditorButtons.h"
#include "ui_TStudentEditDlg.h"

#include <QSignalBlocker>

namespace varnel::master::rooms {

TStudentEditDlg::TStudentEditDlg(TMainObject& mainObject, QWidget* parent)
    : QDialog(parent), ui(new Ui::TStudentEditDlg), main(mainObject), editLogic(mainObject)
{
    ui->setupUi(this);
    connect(ui->NameField, &QLineEdit::textEdited, &editLogic, &TStudentEditLogic::setName);
    connect(ui->VornameField, &QLineEdit::textEdited, &editLogic, &TStudentEditLogic::setVorname);
    connect(ui->ClassBox, &QComboBox::activated, this,
        [this](int index) { editLogic.chooseClass(ui->ClassBox->itemData(index).toString()); });
    connect(ui->AddClassButton, &QPushButton::clicked, this, &TStudentEditDlg::addClass);
    connectEditorButtons(*this, editLogic, {ui->CloseButton, ui->NewButton, ui->SaveButton, ui->HelpButton},
        [this] { showState(); }, helpOpener);
}

TStudentEditDlg::~TStudentEditDlg() = default;

void TStudentEditDlg::OpenPupilEditor(int mode, const QString& pupilIdent, const QString& classIdent)
{
    editLogic.open(mode, pupilIdent, classIdent);
    showState();
    setModal(true);
    open();
}

void TStudentEditDlg::showClasses()
{
    const QSignalBlocker quiet(ui->ClassBox);
    ui->ClassBox->clear();
    for (const db::ClassRow& row : editLogic.classes())
        ui->ClassBox->addItem(row.sign.trimmed(), row.ident.trimmed());
    ui->ClassBox->setCurrentIndex(ui->ClassBox->findData(editLogic.classIdent()));
}

void TStudentEditDlg::showState()
{
    ui->Header->setText(editLogic.header());
    showClasses();
    ui->NameField->setText(editLogic.name());
    ui->VornameField->setText(editLogic.vorname());
    focusField();
}

void TStudentEditDlg::focusField()
{
    (editLogic.focus() == TStudentEditLogic::Field::Vorname ? ui->VornameField : ui->NameField)->setFocus();
}

void TStudentEditDlg::addClass()
{
    auto* classes = new TClassEditDlg(main, this);
    classes->setAttribute(Qt::WA_DeleteOnClose);
    classes->setHelpOpener(helpOpener);
    connect(classes, &QDialog::finished, this, [this](int result) {
        if (result != QDialog::Accepted)
            return;
        editLogic.FillClassBox();
        showState();
    });
    classes->OpenClassEditor(1, QString());
}

} // namespace varnel::master::rooms
