#pragma once
// The lock screen: a frameless window above all others over the whole screen, showing the
// teacher's text centred and wrapped at word boundaries (without one, that the screen is locked),
// that holds keyboard and mouse while it is shown. The window manager is bypassed, so no panel or
// shortcut of the desktop reaches past it. With the agent's X11 workstation lock as its keeper,
// the lock holds keyboard and mouse for it and keeps it whole and above every other window
// against the pupil's programs, and a window another program destroyed is made anew at once;
// without one, the window grabs them itself. Every showing after a hiding gets a new window, so
// a lock set again always shows, whatever was done to the old window meanwhile.
#include "client/core/LockScreen.h"
#include "platform/x11/X11WorkstationLock.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class TDisableScreenDlg;
}

namespace varnel::client {

class TDisableScreenDlg : public QWidget, public LockScreen {
    Q_OBJECT
public:
    explicit TDisableScreenDlg(QWidget* parent = nullptr);
    ~TDisableScreenDlg() override;

    // Shown when the teacher gave no text (`Disabletext` empty).
    static inline const QString LockedText = QStringLiteral("Der Bildschirm ist gesperrt.");

    // The workstation lock that keeps the lock screen from now on (none: the window itself).
    void keepBy(X11WorkstationLock* keeper);

    void showLock(const QString& text) override;
    void hideLock() override;

    // Whether keyboard and mouse are held (they are taken as soon as the window is on screen).
    bool holdsInput() const { return keeper_ ? keeper_->holdsLockScreenInput() : keyboardHeld_ && mouseHeld_; }

private:
    void makeAnew();
    void coverScreens();
    void takeInput();

    std::unique_ptr<Ui::TDisableScreenDlg> ui_;
    X11WorkstationLock* keeper_ = nullptr;
    QTimer grabRetry_;
    bool keyboardHeld_ = false;
    bool mouseHeld_ = false;
    bool locked_ = false;
};

} // namespace varnel::client
