#pragma once
// Tests only: a private D-Bus daemon that stands in for the system bus of this process and of
// the programs it starts (DBUS_SYSTEM_BUS_ADDRESS), so fakes of logind or systemd can sit on it.
#include <QProcess>
#include <QString>

namespace varnel::testing {

class PrivateBus {
public:
    // Starts the daemon and points DBUS_SYSTEM_BUS_ADDRESS at it; throws std::runtime_error
    // when it does not start. Create it before the first use of the system bus.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace varnel::testing
