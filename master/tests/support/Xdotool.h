#pragma once
// Tests only: driving the master's windows on an X display as a teacher would, with xdotool: the
// pointer moved to a point of a widget, clicks and typing, and the visible top-level window of a
// class. A failing xdotool call fails the test.
#include <QApplication>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace varnel::master::test {

inline void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(10000) && process.exitCode() == 0, qPrintable(arguments.join(QLatin1Char(' '))));
}

// The screen point of `local` in `widget`, as "x y".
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

template <typename T>
T* visibleTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

} // namespace varnel::master::test
