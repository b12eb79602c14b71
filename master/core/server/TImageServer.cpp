#include "master/core/server/TImageServer.h"

#include <stdexcept>

namespace varnel::master {

void TImageServer::activate(const MasterPorts& ports)
{
    if (ports.ImageServer <= 0 || ports.ImageServer > 65535 || !intake_.start(QHostAddress::Any, quint16(ports.ImageServer)))
        throw std::runtime_error(QStringLiteral("Port %1 kann nicht geöffnet werden: %2")
                                     .arg(ports.ImageServer)
                                     .arg(intake_.errorString())
                                     .toStdString());
}

void TImageServer::deactivate()
{
    intake_.stop();
}

} // namespace varnel::master
