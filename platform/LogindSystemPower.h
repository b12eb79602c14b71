#pragma once
// Powers the PC off through logind (PowerOff on the system bus, without asking the user); where
// the system bus or logind cannot be reached or refuses, through `systemctl poweroff`.
#include "platform/SystemPower.h"

#include <QObject>
#include <QStringList>

class QDBusError;

namespace varnel {

class LogindSystemPower : public QObject, public SystemPower {
    Q_OBJECT
public:
    // `fallback`: the command (program and arguments, no shell) used where logind cannot be asked.
    explicit LogindSystemPower(QStringList fallback = {QStringLiteral("systemctl"), QStringLiteral("poweroff")},
                               QObject* parent = nullptr)
        : QObject(parent)
        , fallback_(std::move(fallback))
    {
    }

    bool powerOff(std::string& error) override;

private slots:
    void logindRefused(const QDBusError& reason);

private:
    bool fallbackPowerOff(std::string& error);

    QStringList fallback_;
};

} // namespace varnel
