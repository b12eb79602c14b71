#include "platform/testing/PrivateBus.h"

#include <stdexcept>

namespace varnel::testing {

PrivateBus::PrivateBus()
{
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10000))
        throw std::runtime_error("dbus-daemon does not start");
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(1000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        throw std::runtime_error("dbus-daemon names no address");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
}

PrivateBus::~PrivateBus()
{
    daemon_.kill();
    daemon_.waitForFinished();
}

} // namespace varnel::testing
