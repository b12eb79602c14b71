#include "master/ui/rooms/TClassesGrridDlg.h"

#include "master/core/TMainObject.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "master/ui/rooms/TClassDeleteDlg.h"
#include "master/ui/rooms/TClassEditDlg.h"
#include "master/ui/rooms/TStudentEditDlg.h"
#include "ui_TClassesGrridDlg.h"

#include <QAction>

namespace varnel::master::rooms {

using Item = TZEMADODBGrid::PopUpItem;

TClassesGrridDlg::TClassesGrridDlg(TMainObject& mainObject, ProgramStarter& starter, QWidget* parent)
    : QDialog(parent), ui(new Ui::TClassesGrridDlg), main(mainObject)
{
    ui->setupUi(this);
    ClassGrid = new TZEMADODBGrid(main.Prompt(), starter, this);
    ClassGrid->setObjectName(QStringLiteral("ClassGrid"));
    PupilGrid = new TZEMADODBGrid(main.Prompt(), starter, this);
    PupilGrid->setObjectName(QStringLiteral("PupilGrid"));
    ui->ClassGridPlace->addWidget(ClassGrid);
    ui->PupilGridPlace->addWidget(PupilGrid);
    listLogic = std::make_unique<TClassesGrridLogic>(main, ClassGrid->logic(), PupilGrid->logic());
    for (TZEMADODBGrid* grid : {ClassGrid, PupilGrid})
        for (Item hidden : {Item::GetBack, Item::Cancel})
            grid->OptionsPopUp().setVisible(hidden, false);

    auto classRow = [this] { return ClassGrid->currentRow(); };
    auto pupilRow = [this] { return PupilGrid->currentRow(); };
    auto newClass = [this] { listLogic->NewClass(); };
    auto editClass = [this, classRow] { listLogic->EditClass(classRow()); };
    auto deleteClass = [this, classRow, pupilRow] {
        if (listLogic->DeleteClass(classRow(), pupilRow()))
            RefreshClasses();
    };
    auto newPupil = [this, classRow] { listLogic->NewPupil(classRow()); };
    auto editPupil = [this, classRow, pupilRow] { listLogic->EditPupil(classRow(), pupilRow()); };
    auto deletePupil = [this, pupilRow] {
        if (listLogic->DeletePupil(pupilRow()))
            RefreshPupils();
    };
    connect(ui->NewClassButton, &QToolButton::clicked, this, newClass);
    connect(ui->EditClassButton, &QToolButton::clicked, this, editClass);
    connect(ui->DeleteClassButton, &QToolButton::clicked, this, deleteClass);
    connect(ui->NewPupilButton, &QToolButton::clicked, this, newPupil);
    connect(ui->EditPupilButton, &QToolButton::clicked, this, editPupil);
    connect(ui->DeletePupilButton, &QToolButton::clicked, this, deletePupil);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ClassGrid, &TZEMADODBGrid::PopUpNewClick, this, newClass);
    connect(ClassGrid, &TZEMADODBGrid::PopUpEditClick, this, editClass);
    connect(ClassGrid, &TZEMADODBGrid::rowDoubleClicked, this, editClass);
    connect(ClassGrid, &TZEMADODBGrid::PopUpDeleteClick, this, deleteClass);
    connect(PupilGrid, &TZEMADODBGrid::PopUpNewClick, this, newPupil);
    connect(PupilGrid, &TZEMADODBGrid::PopUpEditClick, this, editPupil);
    connect(PupilGrid, &TZEMADODBGrid::rowDoubleClicked, this, editPupil);
    connect(PupilGrid, &TZEMADODBGrid::PopUpDeleteClick, this, deletePupil);
    connect(ClassGrid, &TZEMADODBGrid::currentRowChanged, this, [this] {
        if (!refreshing)
            RefreshPupils();
    });
    connect(listLogic.get(), &TClassesGrridLogic::classEditorRequested, this, &TClassesGrridDlg::openClassEditor);
    connect(listLogic.get(), &TClassesGrridLogic::pupilEditorRequested, this, &TClassesGrridDlg::openPupilEditor);
    connect(listLogic.get(), &TClassesGrridLogic::classDeleteRequested, this, &TClassesGrridDlg::openClassDelete);
}

TClassesGrridDlg::~TClassesGrridDlg() = default;

void TClassesGrridDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RefreshClasses();
}

void TClassesGrridDlg::RefreshClasses()
{
    refreshing = true;
    const int row = listLogic->RefreshClasses(listLogic->classOf(ClassGrid->currentRow()));
    ClassGrid->setCurrentRow(row);
    refreshing = false;
    RefreshPupils();
}

void TClassesGrridDlg::RefreshPupils()
{
    const int row = listLogic->RefreshPupils(
        listLogic->classOf(ClassGrid->currentRow()), listLogic->pupilOf(PupilGrid->currentRow()));
    PupilGrid->setCurrentRow(row);
}

void TClassesGrridDlg::showOver(QDialog* dialog, bool always)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, always](int result) {
        if (always || result == QDialog::Accepted)
            RefreshClasses();
    });
}

void TClassesGrridDlg::openClassEditor(int mode, const QString& classIdent)
{
    auto* dialog = new TClassEditDlg(main, this);
    dialog->setHelpOpener(helpOpener);
    connect(&dialog->logic(), &TClassEditLogic::classesChanged, this, &TClassesGrridDlg::RefreshClasses);
    showOver(dialog);
    dialog->OpenClassEditor(mode, classIdent);
}

void TClassesGrridDlg::openPupilEditor(int mode, const QString& pupilIdent, const QString& classIdent)
{
    auto* dialog = new TStudentEditDlg(main, this);
    dialog->setHelpOpener(helpOpener);
    connect(&dialog->logic(), &TStudentEditLogic::pupilsChanged, this, &TClassesGrridDlg::RefreshPupils);
    showOver(dialog);
    dialog->OpenPupilEditor(mode, pupilIdent, classIdent);
}

void TClassesGrridDlg::openClassDelete(const QString& classIdent)
{
    auto* dialog = new TClassDeleteDlg(main, this);
    dialog->setHelpOpener(helpOpener);
    showOver(dialog, true);
    dialog->OpenClassDelete(classIdent);
}

} // namespace varnel::master::rooms
