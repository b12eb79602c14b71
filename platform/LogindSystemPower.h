#pragma once
// Powers the PC off through logind (PowerOff on the system bus, without asking the user); where
// the system bus or logind cannot be reached, through `systemctl poweroff`.
#include "platform/SystemPower.h"

#include <QObject>

class QDBusError;

namespace varnel {

class LogindSystemPower : public QObject, public SystemPower {
    Q_OBJECT
public:
    explicit LogindSystemPower(QObject* parent = nullptr) : QObject(parent) {}

    bool powerOff(std::string& error) override;

private slots:
    void logindRefused(const QDBusError& reason);

private:
    static bool systemctlPowerOff(std::string& error);
};

} // namespace varnel
