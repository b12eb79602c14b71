#pragma once
// The agent's notification-area icon. Where a tray host runs it is a system tray icon; where none
// runs (a bare kiosk session, a test) a small always-on-top stand-in window in the screen's lower
// right corner shows the same icon and tip and takes the same right click.
#include "client/core/TrayState.h"

#include <QObject>
#include <QPoint>

#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace varnel::client {

class TrayLayer : public QObject {
    Q_OBJECT
public:
    enum class Host { Automatic, StandIn };

    explicit TrayLayer(Host host = Host::Automatic, QObject* parent = nullptr);
    ~TrayLayer() override;

    // Shows `state`, adding the icon the first time.
    void show(const TrayState& state);
    // A lasting note below every state's tip (a desktop that cannot be locked); empty: none.
    void setNotice(const QString& notice);
    QString tip() const;
    void remove();

    bool isShown() const { return shown_; }
    const TrayState& state() const { return state_; }
    bool usesSystemTray() const { return static_cast<bool>(systemTray_); }
    // The stand-in window, when no tray host runs (for tests).
    QWidget* standIn() const { return standIn_.get(); }

    // Where the menu opens: 150 pixels left of the screen's right edge and 70 above its bottom.
    static QPoint menuPosition();

signals:
    // The right mouse button went down on the icon.
    void menuRequested(const QPoint& where);

private:
    void requestMenu();

    std::unique_ptr<QSystemTrayIcon> systemTray_;
    std::unique_ptr<QWidget> standIn_;
    TrayState state_;
    QString notice_;
    bool shown_ = false;
};

} // namespace varnel::client
