#include "platform/LogindSystemPower.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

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
        return runFallback(fallback, {});
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), method);
    call << false; // not interactive: no question to the user
    // The answer comes later; a refusal falls back to the command. Nothing waits here.
    pendingFallback_ = fallback;
    if (!bus.callWithCallback(call, this, nullptr, SLOT(logindRefused(QDBusError))))
        return runFallback(fallback, {});
    return Result::done();
}

void LogindSystemPower::logindRefused(const QDBusError& reason)
{
    const std::string why = "logind: " + reason.message().toStdString() + "; ";
    if (const Result fallback = runFallback(pendingFallback_, why); !fallback)
        tellLate(why + fallback.error());
}

Result LogindSystemPower::runFallback(const QStringList& fallback, const std::string& why)
{
    const std::string command = fallback.join(' ').toStdString();
    if (fallback.isEmpty() || QStandardPaths::findExecutable(fallback.first()).isEmpty())
        return Result::failed("cannot start " + command);
    auto* process = new QProcess(this);
    process->setProgram(fallback.first());
    process->setArguments(fallback.mid(1));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    // systemctl says why it could not (no systemd, no logind, not allowed): the handler is told.
    connect(process, &QProcess::finished, this, [this, process, why, command](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0)
            return;
        const QString said = QString::fromLocal8Bit(process->readAll()).simplified().left(500);
        tellLate(why + command + " failed (" + std::to_string(code) + ")"
                 + (said.isEmpty() ? std::string() : ": " + said.toStdString()));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, why, command](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        tellLate(why + "cannot start " + command);
    });
    process->start();
    return Result::done();
}

void LogindSystemPower::tellLate(const std::string& reason)
{
    if (lateFailure_)
        lateFailure_(reason);
}

} // namespace varnel
