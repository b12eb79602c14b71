#include "platform/SystemdScope.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace varnel {

namespace {

constexpr int AnswerTimeoutMs = 2000;

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdUnitProperty& property)
{
    argument.beginStructure();
    argument << property.name << property.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdUnitProperty& property)
{
    argument.beginStructure();
    argument >> property.name >> property.value;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdAuxUnit& unit)
{
    argument.beginStructure();
    argument << unit.name << unit.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdAuxUnit& unit)
{
    argument.beginStructure();
    argument >> unit.name >> unit.properties;
    argument.endStructure();
    return argument;
}

void registerSystemdScopeTypes()
{
    qDBusRegisterMetaType<SystemdUnitProperty>();
    qDBusRegisterMetaType<QList<SystemdUnitProperty>>();
    qDBusRegisterMetaType<SystemdAuxUnit>();
    qDBusRegisterMetaType<QList<SystemdAuxUnit>>();
}

bool startSystemdScope(pid_t pid, uid_t owner, std::string& error)
{
    registerSystemdScopeTypes();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        error = "no system bus";
        return false;
    }
    const auto property = [](const char* name, const QVariant& value) {
        return SystemdUnitProperty{QString::fromLatin1(name), QDBusVariant(value)};
    };
    QList<SystemdUnitProperty> properties{
        property("Description", QStringLiteral("Varnel: a program of the pupil")),
        property("PIDs", QVariant::fromValue(QList<uint>{static_cast<uint>(pid)})),
        property("CollectMode", QStringLiteral("inactive-or-failed")),
    };
    if (owner != 0)
        properties.append(property("Slice", QStringLiteral("user-%1.slice").arg(owner)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
        QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("StartTransientUnit"));
    call << QStringLiteral("varnel-pupil-%1.scope").arg(pid) << QStringLiteral("fail")
         << QVariant::fromValue(properties) << QVariant::fromValue(QList<SystemdAuxUnit>{});
    // A short wait on the main thread with no event processing: systemd answers at once, and the
    // program must not run before it sits in its own group.
    const QDBusMessage answer = bus.call(call, QDBus::Block, AnswerTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        error = (answer.errorName() + QStringLiteral(": ") + answer.errorMessage()).toStdString();
        return false;
    }
    return true;
}

} // namespace varnel
