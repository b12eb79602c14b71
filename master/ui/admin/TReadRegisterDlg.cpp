#include "master/ui/admin/TReadRegisterDlg.h"

#include "master/core/admin/TRegClientsLogic.h"
#include "ui_TReadRegisterDlg.h"

#include <QGuiApplication>
#include <QScreen>

namespace varnel::master {

TReadRegisterDlg::TReadRegisterDlg(admin::TRegClientsLogic& logic, QWidget* parent)
    : QWidget(parent, Qt::Tool), ui(std::make_unique<Ui::TReadRegisterDlg>())
{
    ui->setupUi(this);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(&logic, &admin::TRegClientsLogic::progressOpened, this, &TReadRegisterDlg::appear);
    connect(&logic, &admin::TRegClientsLogic::progressStatus, ui->StatusLabel, &QLabel::setText);
    connect(&logic, &admin::TRegClientsLogic::progressClosed, this, &QWidget::close);
}

TReadRegisterDlg::~TReadRegisterDlg() = default;

QString TReadRegisterDlg::roomText() const
{
    return ui->RoomLabel->text();
}

QString TReadRegisterDlg::statusText() const
{
    return ui->StatusLabel->text();
}

void TReadRegisterDlg::appear(const QString& roomAndClient, const QString& status)
{
    ui->RoomLabel->setText(roomAndClient);
    ui->StatusLabel->setText(status);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    raise();
}

} // namespace varnel::master
