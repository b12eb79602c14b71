#pragma once
// Every window opens above the window it was opened from: the teacher works in the front window
// (the modal dialog in front, else the active window), so that is the opener. A window parented
// to the main window instead would open behind a window that stays on top (the live seat plan,
// the speed bar) and, being modal, freeze the console while out of sight. Main thread only.
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QWidget;

namespace varnel::master {

// The window a dialog opened now opens over, or `fallback` when no window of this program is in
// front.
QWidget* frontWindow(QWidget* fallback = nullptr);

// A window made once and opened from several windows (running applications, a message to a PC,
// the VNC window, the live seat plan): while it is shown it is the child of the window it was
// opened from, so the window manager keeps it above that window and its modality blocks it; when
// it is hidden it returns to its home window (the one it was made with), at once if its opener
// goes away first, so it never goes down with a window that is freed.
class ReusedWindowParent : public QObject {
public:
    explicit ReusedWindowParent(QWidget& window);

    // Call right before showing the window: it becomes a child of the front window. A window
    // that is shown already stays where it is.
    void placeOverFrontWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void returnHome();
    void moveTo(QWidget* parent);

    QWidget& window;
    QPointer<QWidget> home;
    QMetaObject::Connection openerGone;
};

} // namespace varnel::master
