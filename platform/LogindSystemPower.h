#pragma once
// Powers the PC off or restarts it through logind (PowerOff and Reboot on the system bus, without
// asking the user); where the system bus or logind cannot be reached or refuses, through
// `systemctl poweroff` or `systemctl reboot`. Nothing waits: logind's refusal and the command's
// failure (it could not be started, or it ended with an error) come later, to the late failure
// handler.
#include "platform/SystemPower.h"

#include <QObject>
#include <QStringList>

class QDBusError;

namespace varnel {

class LogindSystemPower : public QObject, public SystemPower {
    Q_OBJECT
public:
    // `fallback` and `rebootFallback`: the commands (program and arguments, no shell) used where
    // logind cannot be asked.
    explicit LogindSystemPower(QStringList fallback = {QStringLiteral("systemctl"), QStringLiteral("poweroff")},
                               QStringList rebootFallback = {QStringLiteral("systemctl"), QStringLiteral("reboot")},
                               QObject* parent = nullptr)
        : QObject(parent)
        , fallback_(std::move(fallback))
        , rebootFallback_(std::move(rebootFallback))
    {
    }

    Result powerOff() override;
    Result reboot() override;
    // A refusal of logind whose fallback fails too, or a fallback that ended with an error.
    void setLateFailureHandler(std::function<void(const std::string& reason)> handler) override
    {
        lateFailure_ = std::move(handler);
    }

private slots:
    void logindRefused(const QDBusError& reason);

private:
    // `method` of logind's manager, with `fallback` where logind cannot be asked.
    Result request(const QString& method, const QStringList& fallback);
    // Starts the command; fails at once when there is no such program. A failure after its start
    // is told to the late failure handler, after `why` (what went before it).
    Result runFallback(const QStringList& fallback, const std::string& why);
    void tellLate(const std::string& reason);

    QStringList fallback_;
    QStringList rebootFallback_;
    QStringList pendingFallback_;
    std::function<void(const std::string&)> lateFailure_;
};

} // namespace varnel
