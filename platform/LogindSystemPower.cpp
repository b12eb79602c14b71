#include "platform/LogindSystemPower.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QProcess>

namespace varnel {

bool LogindSystemPower::powerOff(std::string& error)
{
    return request(QStringLiteral("PowerOff"), fallback_, error);
}

bool LogindSystemPower::reboot(std::string& error)
{
    return request(QStringLiteral("Reboot"), rebootFallback_, error);
}

bool LogindSystemPower::request(const QString& method, const QStringList& fallback, std::string& error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return runFallback(fallback, error);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), method);
    call << false; // not interactive: no question to the user
    // The answer comes later; a refusal falls back to the command. Nothing waits here.
    pendingFallback_ = fallback;
    if (!bus.callWithCallback(call, this, nullptr, SLOT(logindRefused(QDBusError))))
        return runFallback(fallback, error);
    return true;
}

void LogindSystemPower::logindRefused(const QDBusError&)
{
    std::string ignored;
    runFallback(pendingFallback_, ignored);
}

bool LogindSystemPower::runFallback(const QStringList& fallback, std::string& error)
{
    if (!fallback.isEmpty() && QProcess::startDetached(fallback.first(), fallback.mid(1)))
        return true;
    error = "cannot start " + fallback.join(' ').toStdString();
    return false;
}

} // namespace varnel
