#include "master/core/ftp/FtpServer.h"

#include "master/core/ftp/FtpLog.h"
#include "master/core/ftp/FtpSession.h"
#include "master/core/net/ListenError.h"

#include <QTcpSocket>

namespace varnel::master {

FtpServer::FtpServer(FtpServerSettings settings, FtpLog& log, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_log(log)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &FtpServer::acceptConnections);
}

bool FtpServer::start(QString* error)
{
    if (m_listener.listen(m_settings.listenAddress, m_settings.port))
        return true;
    m_log.exception(m_listener.errorString());
    if (error)
        *error = net::listenErrorText(m_listener);
    return false;
}

void FtpServer::stop()
{
    m_listener.close();
}

void FtpServer::acceptConnections()
{
    while (QTcpSocket* control = m_listener.nextPendingConnection())
        new FtpSession(control, m_settings, m_log, this);
}

} // namespace varnel::master
