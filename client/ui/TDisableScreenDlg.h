#pragma once
// The lock screen: a frameless window above all others over the whole screen, showing the
// teacher's text centred and wrapped at word boundaries (without one, that the screen is locked),
// that holds keyboard and mouse while it is shown. The window manager is bypassed, so no panel or
// shortcut of the desktop reaches past it.
#include "client/core/LockScreen.h"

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

    void showLock(const QString& text) override;
    void hideLock() override;

    // Whether keyboard and mouse are held (they are taken as soon as the window is on screen).
    bool holdsInput() const { return keyboardHeld_ && mouseHeld_; }

private:
    void coverScreens();
    void takeInput();

    std::unique_ptr<Ui::TDisableScreenDlg> ui_;
    QTimer grabRetry_;
    bool keyboardHeld_ = false;
    bool mouseHeld_ = false;
};

} // namespace varnel::client
