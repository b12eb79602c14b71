#include "master/ui/OpenerWindow.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace varnel::master {

QWidget* frontWindow(QWidget* fallback)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallback;
}

ReusedWindowParent::ReusedWindowParent(QWidget& window) : QObject(&window), window(window), home(window.parentWidget())
{
    window.installEventFilter(this);
}

void ReusedWindowParent::placeOverFrontWindow()
{
    if (window.isVisible())
        return;
    QWidget* opener = frontWindow(home);
    // Not over itself or one of its own windows, which go when it is hidden.
    if (!opener || opener == &window || window.isAncestorOf(opener))
        opener = home;
    moveTo(opener);
}

bool ReusedWindowParent::eventFilter(QObject* watched, QEvent* event)
{
    // Back home once it is hidden, after the hiding is done.
    if (watched == &window && event->type() == QEvent::Hide && window.parentWidget() != home)
        QMetaObject::invokeMethod(this, [this] {
            if (!window.isVisible())
                returnHome();
        }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void ReusedWindowParent::returnHome()
{
    moveTo(home);
}

void ReusedWindowParent::moveTo(QWidget* parent)
{
    if (window.parentWidget() == parent)
        return;
    disconnect(openerGone);
    // A freed window frees its children: the opener tells before, and the window goes home.
    if (parent && parent != home)
        openerGone = connect(parent, &QObject::destroyed, this, &ReusedWindowParent::returnHome);
    const bool wasVisible = window.isVisible();
    window.setParent(parent, window.windowFlags()); // keeps it a window of its own
    if (wasVisible)
        window.show();
}

} // namespace varnel::master
