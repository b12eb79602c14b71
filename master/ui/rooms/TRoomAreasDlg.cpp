#include "master/ui/rooms/TRoomAreasDlg.h"

#include "master/core/TMainObject.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "master/ui/rooms/TRoomEditDlg.h"
#include "ui_TRoomAreasDlg.h"

#include <QAction>

namespace varnel::master::rooms {

using Item = TZEMADODBGrid::PopUpItem;

TRoomAreasDlg::TRoomAreasDlg(TMainObject& mainObject, ProgramStarter& starter, QWidget* parent)
    : QDialog(parent), ui(new Ui::TRoomAreasDlg), main(mainObject)
{
    ui->setupUi(this);
    DBGrid = new TZEMADODBGrid(main.Prompt(), starter, this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    ui->GridPlace->addWidget(DBGrid);
    roomsLogic = std::make_unique<TRoomAreasLogic>(main, DBGrid->logic());
    for (Item hidden : {Item::GetBack, Item::Cancel})
        DBGrid->OptionsPopUp().setVisible(hidden, false);

    connect(ui->NewButton, &QPushButton::clicked, roomsLogic.get(), &TRoomAreasLogic::New);
    connect(ui->EditButton, &QPushButton::clicked, this, [this] { roomsLogic->Edit(DBGrid->currentRow()); });
    connect(ui->DeleteButton, &QPushButton::clicked, this, [this] {
        if (roomsLogic->Delete(DBGrid->currentRow()))
            RefreshRooms();
    });
    connect(DBGrid, &TZEMADODBGrid::PopUpNewClick, roomsLogic.get(), &TRoomAreasLogic::New);
    connect(DBGrid, &TZEMADODBGrid::PopUpEditClick, this, [this] { roomsLogic->EditOrNew(DBGrid->currentRow()); });
    connect(DBGrid, &TZEMADODBGrid::rowDoubleClicked, this, [this] { roomsLogic->EditOrNew(DBGrid->currentRow()); });
    connect(DBGrid, &TZEMADODBGrid::PopUpDeleteClick, ui->DeleteButton, &QPushButton::click);
    connect(DBGrid, &TZEMADODBGrid::currentRowChanged, this, &TRoomAreasDlg::offerCommands);
    connect(roomsLogic.get(), &TRoomAreasLogic::roomEditorRequested, this, &TRoomAreasDlg::openEditor);
}

TRoomAreasDlg::~TRoomAreasDlg() = default;

TRoomEditDlg* TRoomAreasDlg::editor() const
{
    return findChild<TRoomEditDlg*>(QString(), Qt::FindDirectChildrenOnly);
}

void TRoomAreasDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RefreshRooms();
}

void TRoomAreasDlg::RefreshRooms()
{
    const int row = roomsLogic->RefreshRooms(roomsLogic->identOf(DBGrid->currentRow()));
    DBGrid->setCurrentRow(row);
    offerCommands();
}

void TRoomAreasDlg::offerCommands()
{
    const bool current = DBGrid->currentRow() >= 0;
    ui->EditButton->setEnabled(current);
    ui->DeleteButton->setEnabled(current);
    DBGrid->popUpAction(Item::Delete)->setEnabled(current);
}

void TRoomAreasDlg::openEditor(int mode, const QString& ident)
{
    if (editor())
        return;
    auto* dialog = new TRoomEditDlg(main, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setHelpOpener(helpOpener);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            RefreshRooms();
    });
    dialog->OpenRoomEditor(mode, ident);
}

} // namespace varnel::master::rooms
