#include "client/ui/TDisableScreenDlg.h"

#include "ui_TDisableScreenDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace varnel::client {

namespace {
constexpr int GrabRetryMs = 100;
}

TDisableScreenDlg::TDisableScreenDlg(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
    , ui_(std::make_unique<Ui::TDisableScreenDlg>())
{
    ui_->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    // The grabs only succeed once the window is on screen, and another program may hold the
    // keyboard for a moment: they are tried until they hold.
    grabRetry_.setInterval(GrabRetryMs);
    connect(&grabRetry_, &QTimer::timeout, this, &TDisableScreenDlg::takeInput);
}

TDisableScreenDlg::~TDisableScreenDlg() = default;

void TDisableScreenDlg::keepBy(X11WorkstationLock* keeper)
{
    if (keeper_)
        disconnect(keeper_, nullptr, this, nullptr);
    keeper_ = keeper;
    if (keeper_)
        connect(keeper_, &X11WorkstationLock::lockScreenLost, this, &TDisableScreenDlg::makeAnew, Qt::QueuedConnection);
}

void TDisableScreenDlg::showLock(const QString& text)
{
    locked_ = true;
    // Without a text of the teacher's the pupil still reads why nothing answers.
    ui_->Label1->setText(text.trimmed().isEmpty() ? LockedText : text);
    coverScreens();
    // An open menu of the agent's own (the start menu) holds keyboard and mouse, and would keep
    // them under the lock screen.
    for (int nested = 0; nested < 16 && QApplication::activePopupWidget(); ++nested)
        QApplication::activePopupWidget()->close();
    show();
    raise();
    if (keeper_) {
        QGuiApplication::sync(); // the keeper's own connection finds the window on the server
        keeper_->keepLockScreen(winId());
    } else {
        takeInput();
    }
}

void TDisableScreenDlg::makeAnew()
{
    if (!locked_)
        return;
    hide();
    destroy(); // the window system's window has gone; the next showing makes a new one
    showLock(ui_->Label1->text());
}

void TDisableScreenDlg::hideLock()
{
    locked_ = false;
    if (keeper_)
        keeper_->keepLockScreen(0);
    grabRetry_.stop();
    if (QWindow* window = windowHandle()) {
        window->setKeyboardGrabEnabled(false);
        window->setMouseGrabEnabled(false);
    }
    keyboardHeld_ = mouseHeld_ = false;
    hide();
    // Another program may have destroyed, moved or reparented the hidden window meanwhile.
    destroy();
}

void TDisableScreenDlg::coverScreens()
{
    QRect area;
    for (QScreen* screen : QGuiApplication::screens())
        area = area.united(screen->geometry());
    setGeometry(area);
}

void TDisableScreenDlg::takeInput()
{
    QWindow* window = windowHandle();
    if (!isVisible() || !window) {
        grabRetry_.stop();
        return;
    }
    if (!keyboardHeld_)
        keyboardHeld_ = window->setKeyboardGrabEnabled(true);
    if (!mouseHeld_)
        mouseHeld_ = window->setMouseGrabEnabled(true);
    if (holdsInput())
        grabRetry_.stop();
    else if (!grabRetry_.isActive())
        grabRetry_.start();
}

} // namespace varnel::client
