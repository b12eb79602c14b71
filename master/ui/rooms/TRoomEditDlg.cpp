#include "master/ui/rooms/TRoomEditDlg.h"

#include "master/ui/rooms/SeatAreaWidget.h"
#include "master/ui/rooms/SeatLook.h"
#include "ui_TRoomEditDlg.h"

#include <QColorDialog>
#include <QTreeWidgetItem>

#include <algorithm>

namespace varnel::master::rooms {

TRoomEditDlg::TRoomEditDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TRoomEditDlg), editLogic(main)
{
    ui->setupUi(this);
    areaWidget = new SeatAreaWidget(editLogic.area());
    areaWidget->setObjectName(QStringLiteral("SeatArea"));
    areaWidget->setBackgroundColour(TRoomEditLogic::AreaColour);
    ui->ScrollBox->setWidget(areaWidget);
    ui->PC->setColumnHidden(2, true);

    connect(ui->CloseButton, &QPushButton::clicked, this, &TRoomEditDlg::closeWithSave);
    connect(ui->NewButton, &QPushButton::clicked, this, &TRoomEditDlg::newRoom);
    connect(ui->SaveButton, &QPushButton::clicked, this, &TRoomEditDlg::saveRoom);
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(TRoomEditLogic::HelpTopic);
    });
    connect(ui->RoomName, &QLineEdit::textEdited, &editLogic, &TRoomEditLogic::setName);
    connect(ui->NewSeatButton, &QToolButton::clicked, &editLogic, &TRoomEditLogic::NewSeat);
    connect(ui->RowsButton, &QToolButton::clicked, ui->Mehrfachanlage, &QWidget::show);
    connect(ui->RowsCancelButton, &QPushButton::clicked, ui->Mehrfachanlage, &QWidget::hide);
    connect(ui->RowsRunButton, &QPushButton::clicked, this, [this] {
        ui->Mehrfachanlage->hide();
        editLogic.CreateRows(ui->RowsField->value(), ui->SeatsField->value());
    });
    connect(ui->DeleteSeatButton, &QToolButton::clicked, &editLogic, &TRoomEditLogic::DeleteSelected);
    connect(ui->DeleteAllButton, &QToolButton::clicked, &editLogic, &TRoomEditLogic::DeleteAll);
    for (QToolButton* button : {ui->LeftButton, ui->UpButton, ui->DownButton, ui->RightButton})
        connect(button, &QToolButton::toggled, this, [this, button](bool on) { pressDirection(button, on); });
    connect(ui->SeatColourButton, &QToolButton::clicked, this, [this] { chooseColour(editLogic.seatColour, false); });
    connect(ui->SelColourButton, &QToolButton::clicked, this, [this] { chooseColour(editLogic.selColour, false); });
    connect(ui->FontColourButton, &QToolButton::clicked, this, [this] { chooseColour(editLogic.fontColour, false); });
    connect(ui->GridColourButton, &QToolButton::clicked, this, [this] { chooseColour(editLogic.gridColour, true); });
    const int step = TRoomEditLogic::ShiftStep;
    connect(ui->ShiftLeftButton, &QToolButton::clicked, this, [this, step] { editLogic.Shift(-step, 0); });
    connect(ui->ShiftUpButton, &QToolButton::clicked, this, [this, step] { editLogic.Shift(0, -step); });
    connect(ui->ShiftDownButton, &QToolButton::clicked, this, [this, step] { editLogic.Shift(0, step); });
    connect(ui->ShiftRightButton, &QToolButton::clicked, this, [this, step] { editLogic.Shift(step, 0); });
    connect(ui->GridButton, &QToolButton::toggled, this, [this](bool on) {
        editLogic.gridVisible = on;
        showGrid();
    });
    connect(areaWidget, &SeatAreaWidget::dragPassed, &editLogic, &TRoomEditLogic::dragPassed);
}

TRoomEditDlg::~TRoomEditDlg() = default;

void TRoomEditDlg::OpenRoomEditor(int mode, const QString& roomIdent)
{
    editLogic.open(mode, roomIdent);
    ui->Mehrfachanlage->hide();
    ui->GridButton->setChecked(true);
    showGrid();
    setModal(true);
    open();
}

void TRoomEditDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!showing) {
        showing = true;
        activate();
    }
}

void TRoomEditDlg::activate()
{
    editLogic.activate();
    fillPCTree();
    ui->RoomName->setText(editLogic.name());
    showHeader();
    showGrid();
    ui->RoomName->setFocus();
}

void TRoomEditDlg::fillPCTree()
{
    ui->PC->clear();
    for (const db::RegisteredClientRow& pc : editLogic.pcRows())
        ui->PC->addTopLevelItem(
            new QTreeWidgetItem(QStringList{pc.room.trimmed(), pc.clientSign.trimmed(), pc.clientIdent.trimmed()}));
}

void TRoomEditDlg::showHeader()
{
    ui->Header->setText(editLogic.header());
}

void TRoomEditDlg::showGrid()
{
    areaWidget->setGrid(editLogic.gridVisible ? std::optional<Colour>(editLogic.gridColour) : std::nullopt);
}

void TRoomEditDlg::closeWithSave()
{
    if (editLogic.Close())
        accept();
    else
        ui->RoomName->setFocus();
}

void TRoomEditDlg::newRoom()
{
    if (!editLogic.New()) {
        ui->RoomName->setFocus();
        return;
    }
    ui->RoomName->clear();
    showHeader();
    ui->RoomName->setFocus();
}

void TRoomEditDlg::saveRoom()
{
    editLogic.Save();
    showHeader();
    ui->RoomName->setFocus();
}

void TRoomEditDlg::chooseColour(Colour& colour, bool redrawGrid)
{
    auto* dialog = new QColorDialog(toQColor(colour), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this, &colour, redrawGrid](const QColor& chosen) {
        colour = fromQColor(chosen);
        if (redrawGrid)
            showGrid();
    });
    dialog->open();
}

void TRoomEditDlg::pressDirection(QObject* button, bool pressed)
{
    QToolButton* const buttons[] = {ui->LeftButton, ui->UpButton, ui->RightButton, ui->DownButton};
    if (!pressed) {
        if (std::none_of(std::begin(buttons), std::end(buttons), [](QToolButton* b) { return b->isChecked(); }))
            editLogic.setDirection(std::nullopt);
        return;
    }
    for (int code = 0; code < 4; ++code) {
        if (buttons[code] == button)
            editLogic.setDirection(code);
        else
            buttons[code]->setChecked(false);
    }
}

void TRoomEditDlg::done(int result)
{
    editLogic.closed();
    showing = false;
    QDialog::done(result);
}

} // namespace varnel::master::rooms
