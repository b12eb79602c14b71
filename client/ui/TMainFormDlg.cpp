#include "client/ui/TMainFormDlg.h"

#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/ui/TLoginDlg.h"
#include "ui_TMainFormDlg.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace varnel::client {

TMainFormDlg::TMainFormDlg(ClientAgent& agent, TrayLayer::Host trayHost, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui(new Ui::TMainFormDlg)
    , agent_(agent)
    , tray_(trayHost)
    , loginDlg_(std::make_unique<TLoginDlg>(agent.teacherSignIn()))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    for (QLabel* label : findChildren<QLabel*>())
        if (label != ui->TitleLabel)
            label->setStyleSheet(QStringLiteral("color: white;"));

    PopupMenu1.addAction(QStringLiteral("Optionen"), this, &TMainFormDlg::OptionenClick);
    PopupMenu1.addAction(QStringLiteral("Beenden"), this, &TMainFormDlg::BeendenClick);
    connect(&tray_, &TrayLayer::menuRequested, this, [this](const QPoint& where) { PopupMenu1.popup(where); });

    connect(&agent_, &ClientAgent::settingsLoaded, this, &TMainFormDlg::showSettings);
    SignInLoop& signIn = agent_.signIn();
    connect(&signIn, &SignInLoop::mainWindowHidden, this, &TMainFormDlg::hideToTray);
    connect(&signIn, &SignInLoop::trayChanged, this, [this](const TrayState& state) { tray_.show(state); });
    connect(&signIn, &SignInLoop::closeRequested, this, &QWidget::close);
}

TMainFormDlg::~TMainFormDlg() = default;

void TMainFormDlg::setHelpOpener(OpenHelpTopic opener)
{
    loginDlg_ = std::make_unique<TLoginDlg>(agent_.teacherSignIn(), std::move(opener));
}

void TMainFormDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!firstActivation_)
        return;
    firstActivation_ = false;
    agent_.firstActivation();
}

void TMainFormDlg::showSettings()
{
    const TMainObject& settings = agent_.settings();
    ui->NameLabel->setText(settings.ClientSign);
    ui->PortLabel->setText(QString::number(settings.SrvPort));
    ui->ServerLabel->setText(settings.SrvAddress);
    ui->GroupLabel->setText(settings.RoomSign);
    update();
}

void TMainFormDlg::hideToTray()
{
    hide();
}

void TMainFormDlg::bringToFront()
{
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

void TMainFormDlg::OptionenClick()
{
    loginDlg_->ask([this] {
        if (agent_.hooks().openConnectOptions)
            agent_.hooks().openConnectOptions([] {});
    });
}

void TMainFormDlg::BeendenClick()
{
    loginDlg_->ask([this] {
        agent_.leave();
        close();
    });
}

void TMainFormDlg::closeEvent(QCloseEvent* event)
{
    // A running lesson task keeps the agent alive; it signs in again at its next tick.
    if (agent_.settings().taskActive) {
        event->ignore();
        return;
    }
    event->accept();
    if (closed_)
        return;
    closed_ = true;
    tray_.remove();
    agent_.shutDown();
    emit finished();
}

QPainterPath TMainFormDlg::outline() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 28, 28);
    return path;
}

void TMainFormDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(30, 90, 160));
    background.setColorAt(1, QColor(10, 40, 90));
    painter.fillPath(outline(), background);
}

void TMainFormDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window's outline follows its picture, as on the original shaped form.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

} // namespace varnel::client
