#include "master/core/ftp/TFTPServerHost.h"

#include "common/SystemErrorText.h"
#include "master/core/TMainObject.h"
#include "master/core/ftp/FtpServer.h"
#include "master/core/ftp/FtpSettings.h"
#include "platform/SharedStore.h"

#include <QFile>

#include <cerrno>
#include <stdexcept>

namespace varnel::master {

TFTPServerHost::TFTPServerHost(TMainObject& main)
    : m_main(main), m_log(main.home() + QLatin1Char('/') + FtpLogFileName)
{
    m_log.begin();
}

TFTPServerHost::~TFTPServerHost() = default;

void TFTPServerHost::activate(const MasterPorts& ports)
{
    QString problem;
    FtpServerSettings settings = loadFtpServerSettings(m_main, &problem);
    settings.port = static_cast<quint16>(ports.FtpServer);
    settings.dataPort = static_cast<quint16>(ports.FtpData);
    if (!problem.isEmpty())
        m_log.exception(problem);
    // The folder the teacher fills for the pupil PCs; served empty until then.
    if (!makePrivateFolder(QFile::encodeName(settings.homeFolder).toStdString()))
        m_log.exception(QStringLiteral("cannot create ") + settings.homeFolder + QStringLiteral(": ")
                        + QString::fromStdString(systemErrorText(errno)));
    m_server = std::make_unique<FtpServer>(settings, m_log);
    QString error;
    if (!m_server->start(&error))
        throw std::runtime_error(
            QStringLiteral("Port %1 kann nicht geöffnet werden: %2").arg(settings.port).arg(error).toStdString());
}

void TFTPServerHost::deactivate()
{
    m_server.reset();
}

} // namespace varnel::master
