#pragma once
// The agent's dialogs for the pupil come up in the middle of the screen at their natural size.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace varnel::client {

inline void placeInScreenMiddle(QWidget& window)
{
    window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->geometry().center() - window.rect().center());
}

} // namespace varnel::client
