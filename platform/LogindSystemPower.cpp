#include "platform/LogindSystemPower.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QProcess>

namespace varnel {

Result LogindSystemPower::powerOff()
{
    return request(QStringLiteral("PowerOff"), fallback_);
}

Result LogindSystemPower::reboot()
{
    return request(QStringLiteral("Reboot"), rebootFallback_);
}

Result LogindSystemPower::request(const QString& method, const QStringList& fallback)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return runFallback(fallback);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), method);
    call << false; // not interactive: no question to the user
    // The answer comes later; a refusal falls back to the command. Nothing waits here.
    pendingFallback_ = fallback;
    if (!bus.callWithCallback(call, this, nullptr, SLOT(logindRefused(QDBusError))))
        return runFallback(fallback);
    return Result::done();
}

void LogindSystemPower::logindRefused(const QDBusError& reason)
{
    const Result fallback = runFallback(pendingFallback_);
    if (!fallback && lateFailure_)
        lateFailure_("logind: " + reason.message().toStdString() + "; " + fallback.error());
}

Result LogindSystemPower::runFallback(const QStringList& fallback)
{
    if (!fallback.isEmpty() && QProcess::startDetached(fallback.first(), fallback.mid(1)))
        return Result::done();
    return Result::failed("cannot start " + fallback.join(' ').toStdString());
}

} // namespace varnel
