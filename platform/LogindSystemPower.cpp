#include "platform/LogindSystemPower.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QProcess>

namespace varnel {

bool LogindSystemPower::powerOff(std::string& error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return fallbackPowerOff(error);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false; // not interactive: no question to the user
    // The answer comes later; a refusal falls back to systemctl. Nothing waits here.
    if (!bus.callWithCallback(call, this, nullptr, SLOT(logindRefused(QDBusError))))
        return fallbackPowerOff(error);
    return true;
}

void LogindSystemPower::logindRefused(const QDBusError&)
{
    std::string ignored;
    fallbackPowerOff(ignored);
}

bool LogindSystemPower::fallbackPowerOff(std::string& error)
{
    if (!fallback_.isEmpty() && QProcess::startDetached(fallback_.first(), fallback_.mid(1)))
        return true;
    error = "cannot start " + fallback_.join(' ').toStdString();
    return false;
}

} // namespace varnel
