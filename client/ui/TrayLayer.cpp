#include "client/ui/TrayLayer.h"

#include "client/ui/TrayIcons.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>

#include <functional>

namespace varnel::client {

namespace {

constexpr int StandInSize = 20;

// The stand-in for the tray icon: the icon in a tiny frameless window that stays on top.
class TrayStandIn : public QLabel {
public:
    explicit TrayStandIn(std::function<void()> rightClick)
        : rightClick_(std::move(rightClick))
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setObjectName(QStringLiteral("TrayStandIn"));
        setAlignment(Qt::AlignCenter);
        setFixedSize(StandInSize, StandInSize);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton)
            rightClick_();
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> rightClick_;
};

} // namespace

TrayLayer::TrayLayer(Host host, QObject* parent)
    : QObject(parent)
{
    if (host == Host::Automatic && QSystemTrayIcon::isSystemTrayAvailable()) {
        systemTray_ = std::make_unique<QSystemTrayIcon>();
        connect(systemTray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context)
                requestMenu();
        });
    } else {
        standIn_ = std::make_unique<TrayStandIn>([this] { requestMenu(); });
    }
}

TrayLayer::~TrayLayer() = default;

QPoint TrayLayer::menuPosition()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    return {area.width() - 150, area.height() - 70};
}

void TrayLayer::requestMenu()
{
    emit menuRequested(menuPosition());
}

QString TrayLayer::tip() const
{
    return notice_.isEmpty() ? state_.tip : state_.tip + QLatin1Char('\n') + notice_;
}

void TrayLayer::setNotice(const QString& notice)
{
    notice_ = notice;
    if (shown_)
        show(state_);
}

void TrayLayer::show(const TrayState& state)
{
    state_ = state;
    shown_ = true;
    const QIcon icon = trayIcon(state.icon);
    if (systemTray_) {
        systemTray_->setIcon(icon);
        systemTray_->setToolTip(tip());
        systemTray_->show();
        return;
    }
    auto* label = static_cast<QLabel*>(standIn_.get());
    label->setPixmap(icon.pixmap(16, 16));
    label->setToolTip(tip());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        label->move(area.right() - StandInSize - 4, area.bottom() - StandInSize - 4);
    }
    label->show();
}

void TrayLayer::remove()
{
    shown_ = false;
    if (systemTray_)
        systemTray_->hide();
    if (standIn_)
        standIn_->hide();
}

} // namespace varnel::client
