#pragma once
// Why a server of the console cannot listen on its port, in German: the teacher reads "Die
// Adresse wird bereits verwendet", not Qt's English "Address already in use".
#include "common/SystemErrorText.h"

#include <QString>
#include <QTcpServer>

#include <cerrno>

namespace varnel::master::net {

inline QString listenErrorText(const QTcpServer& server)
{
    switch (server.serverError()) {
    case QAbstractSocket::AddressInUseError: return QString::fromStdString(systemErrorText(EADDRINUSE));
    case QAbstractSocket::SocketAccessError: return QString::fromStdString(systemErrorText(EACCES));
    case QAbstractSocket::SocketAddressNotAvailableError: return QString::fromStdString(systemErrorText(EADDRNOTAVAIL));
    default: return server.errorString();
    }
}

} // namespace varnel::master::net
