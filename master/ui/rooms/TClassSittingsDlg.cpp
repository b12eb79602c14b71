#include "master/ui/rooms/TClassSittingsDlg.h"

#include "master/core/rooms/EditorMode.h"
#include "master/core/rooms/TRoomEditLogic.h"
#include "master/ui/rooms/PlanBoxes.h"
#include "master/ui/rooms/SeatAreaWidget.h"
#include "ui_TClassSittingsDlg.h"

#include <QTreeWidgetItem>

namespace varnel::master::rooms {

TClassSittingsDlg::TClassSittingsDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TClassSittingsDlg), planLogic(main)
{
    ui->setupUi(this);
    areaWidget = new SeatAreaWidget(planLogic.area());
    areaWidget->setObjectName(QStringLiteral("SeatArea"));
    areaWidget->setBackgroundColour(TRoomEditLogic::AreaColour);
    ui->ScrollBox->setWidget(areaWidget);
    ui->User->setColumnHidden(2, true);
    ui->Header->setText(TClassSittingsLogic::Header);

    connect(ui->CloseButton, &QPushButton::clicked, this, [this] {
        planLogic.Close();
        accept();
    });
    connect(ui->ChangeButton, &QPushButton::clicked, this, [this] {
        planLogic.Change(ui->RoomBox->currentData().toString(), ui->ClassBox->currentData().toString());
        showPupils();
    });
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(EditorMode::HelpTopic);
    });
}

TClassSittingsDlg::~TClassSittingsDlg() = default;

void TClassSittingsDlg::OpenSeatPlanEditor()
{
    planLogic.PrepareEditor();
    fillPlanBoxes(planLogic.choice(), ui->RoomBox, ui->ClassBox);
    showPupils();
    setModal(true);
    open();
}

void TClassSittingsDlg::showPupils()
{
    ui->User->clear();
    for (const db::PupilRow& pupil : planLogic.pupils())
        ui->User->addTopLevelItem(
            new QTreeWidgetItem(QStringList{pupil.name.trimmed(), pupil.vorname.trimmed(), pupil.ident.trimmed()}));
    // A long name is shown whole, not cut to the column's first width.
    for (int column : {0, 1})
        ui->User->resizeColumnToContents(column);
}

void TClassSittingsDlg::done(int result)
{
    planLogic.closed();
    QDialog::done(result);
}

} // namespace varnel::master::rooms
