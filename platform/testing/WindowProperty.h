#pragma once
// Tests only: a property of an X window as xprop prints it ("_NET_WM_STATE(ATOM) = ..."), so a
// test sees what a window manager made of a window; empty when xprop cannot tell.
#include <QProcess>
#include <QString>

#include <string>

namespace varnel::testing {

// `display` empty: $DISPLAY.
inline QString windowProperty(unsigned long long window, const char* name, const std::string& display = {})
{
    QStringList arguments{QStringLiteral("-id"), QString::number(window), QString::fromLatin1(name)};
    if (!display.empty())
        arguments << QStringLiteral("-display") << QString::fromStdString(display);
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), arguments);
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace varnel::testing
