#include "master/ui/rooms/TActiveSittingsDlg.h"

#include "master/core/rooms/EditorMode.h"
#include "master/core/rooms/TRoomEditLogic.h"
#include "master/ui/OpenerWindow.h"
#include "master/ui/rooms/PlanBoxes.h"
#include "master/ui/rooms/SeatAreaWidget.h"
#include "ui_TActiveSittingsDlg.h"

#include <QEvent>

namespace varnel::master::rooms {

TActiveSittingsDlg::TActiveSittingsDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TActiveSittingsDlg), liveLogic(main)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    overOpener = new ReusedWindowParent(*this);
    areaWidget = new SeatAreaWidget(liveLogic.area());
    areaWidget->setObjectName(QStringLiteral("SeatArea"));
    areaWidget->setBackgroundColour(TRoomEditLogic::AreaColour);
    ui->ScrollBox->setWidget(areaWidget);

    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->ChangeButton, &QPushButton::clicked, this, [this] {
        liveLogic.Change(ui->RoomBox->currentData().toString(), ui->ClassBox->currentData().toString());
    });
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(EditorMode::HelpTopic);
    });
}

TActiveSittingsDlg::~TActiveSittingsDlg() = default;

void TActiveSittingsDlg::ShowPlanFor(const QString& pcName)
{
    liveLogic.setMarkedPC(pcName);
    if (!isVisible()) {
        liveLogic.PrepareView();
        fillPlanBoxes(liveLogic.choice(), ui->RoomBox, ui->ClassBox);
        overOpener->placeOverFrontWindow();
        show();
    } else {
        liveLogic.HighlightSeat();
    }
    raise();
    activateWindow();
}

void TActiveSittingsDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        ui->Header->setText(TActiveSittingsLogic::Header);
        liveLogic.HighlightSeat();
    } else {
        liveLogic.deactivated();
    }
}

void TActiveSittingsDlg::done(int result)
{
    liveLogic.closed();
    QDialog::done(result);
}

} // namespace varnel::master::rooms
