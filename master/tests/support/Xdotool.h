#pragma once
// Test helpers for windows driven like a person on an X display: xdotool moves the real pointer,
// clicks and types, so the window manager and Qt see what a teacher's hand would do.
#include <QAbstractButton>
#include <QApplication>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace varnel::master::test {

// Runs xdotool to its end: a QProcess still running when it goes is killed, and a busy machine may
// take its time.
inline void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(30000) && process.exitCode() == 0, qPrintable(arguments.join(QLatin1Char(' '))));
}

// The screen position of a point of a widget, as xdotool's "x y".
inline QString at(const QWidget* widget, QPoint local)
{
    const QPoint p = widget->mapToGlobal(local);
    return QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
}

inline void moveTo(const QWidget* widget, QPoint local)
{
    const QPoint p = widget->mapToGlobal(local);
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

// A left click at a point of a widget, once the pointer is there.
inline void clickAt(const QWidget* widget, QPoint local)
{
    const QPoint p = widget->mapToGlobal(local);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

inline void click(const QWidget* widget)
{
    clickAt(widget, widget->rect().center());
}

// Moves the pointer onto the button and clicks there. On a busy machine the window manager now
// and then swallows a synthetic click before it reaches the window; such a click (the button saw
// no press) is tried again, at most three times.
inline void pressButton(QAbstractButton* button)
{
    // The click may close the button's window and delete the button.
    const QString name = button->text();
    const QPointer<QAbstractButton> alive(button);
    QSignalSpy pressed(button, &QAbstractButton::pressed);
    for (int attempt = 0; attempt < 3 && pressed.isEmpty() && alive; ++attempt) {
        const QPoint centre = button->mapToGlobal(button->rect().center());
        // Without --sync: it would wait forever when the pointer stands there already.
        xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
        QTest::qWait(300);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTest::qWait(50);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTest::qWait(200);
    }
    QVERIFY2(!pressed.isEmpty(), qPrintable(QStringLiteral("the button \"%1\" never saw the click").arg(name)));
}

// The visible top-level window of this class, or null.
template <typename T>
T* visibleTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

} // namespace varnel::master::test
