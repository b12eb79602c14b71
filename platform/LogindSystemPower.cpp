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
        return systemctlPowerOff(error);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false; // not interactive: no question to the user
    // The answer comes later; a refusal falls back to systemctl. Nothing waits here.
    if (!bus.callWithCallback(call, this, nullptr, SLOT(logindRefused(QDBusError))))
        return systemctlPowerOff(error);
    return true;
}

void LogindSystemPower::logindRefused(const QDBusError&)
{
    std::string ignored;
    systemctlPowerOff(ignored);
}

bool LogindSystemPower::systemctlPowerOff(std::string& error)
{
    if (QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")}))
        return true;
    error = "cannot start systemctl poweroff";
    return false;
}

} // namespace varnel
