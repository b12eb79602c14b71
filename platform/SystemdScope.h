#pragma once
// Transient systemd scopes: a process moved into a control group of its own, below the slice of
// its user ("user-1000.slice"), by systemd's StartTransientUnit on the system bus. The session
// launcher uses it so that a program started for the pupil does not belong to the agent's
// service: stopping or restarting the agent leaves it running, and it is counted as the pupil's.
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QString>

#include <string>
#include <sys/types.h>

namespace varnel {

// One property of a unit as StartTransientUnit takes it: (sv).
struct SystemdUnitProperty {
    QString name;
    QDBusVariant value;
};
// An auxiliary unit of StartTransientUnit: (sa(sv)); the scopes here need none.
struct SystemdAuxUnit {
    QString name;
    QList<SystemdUnitProperty> properties;
};

// Makes the scope "varnel-pupil-<pid>.scope" holding `pid`; waits at most two seconds for
// systemd's answer. False with `error` set when there is no system bus or systemd refuses.
bool startSystemdScope(pid_t pid, uid_t owner, std::string& error);

// Registers the two types with Qt's D-Bus layer (done by startSystemdScope; tests that read a
// call's arguments need it too).
void registerSystemdScopeTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdUnitProperty& property);
const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdUnitProperty& property);
QDBusArgument& operator<<(QDBusArgument& argument, const SystemdAuxUnit& unit);
const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdAuxUnit& unit);

} // namespace varnel

Q_DECLARE_METATYPE(varnel::SystemdUnitProperty)
Q_DECLARE_METATYPE(varnel::SystemdAuxUnit)
