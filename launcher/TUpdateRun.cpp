#include "launcher/TUpdateRun.h"

#include "platform/AgentRestart.h"
#include "platform/FileNameResolver.h"
#include "platform/LocaleTime.h"
#include "platform/ProcessLimits.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace varnel::launcher {

TUpdateRun::TUpdateRun(const QString& home, QObject* parent)
    : QObject(parent), m_settings(home), m_starter(m_settings, [this](const QString& line) { addLog(line); }),
      m_ftp(new FtpUpdater)
{
    QDir().mkpath(m_settings.LOCALPATH);
    for (const QString& folder : {home, m_settings.LOCALPATH})
        keepClientTreeToOwner(QFile::encodeName(folder).toStdString());
    m_log = std::make_unique<TextLog>(QFile::encodeName(m_settings.dataFile(LogFileName)).toStdString());
    addLog(QStringLiteral("start : ") + localDateTimeText());
    addLog(QString(57, QLatin1Char('-')));

    m_ftp->moveToThread(&m_ftpThread);
    connect(&m_ftpThread, &QThread::finished, m_ftp, &QObject::deleteLater);
    connect(m_ftp, &FtpUpdater::logLine, this, &TUpdateRun::addLog);
    connect(m_ftp, &FtpUpdater::connectDone, this, &TUpdateRun::connectDone);
    connect(m_ftp, &FtpUpdater::downloadDone, this, &TUpdateRun::downloadDone);
    connect(m_ftp, &FtpUpdater::disconnected, this, &TUpdateRun::StartClient);
    m_ftpThread.start();

    // The session service starts a dead agent again within its session: the session's first start
    // brought the files up to date, so the agent starts at once.
    Timer1.setInterval(isAgentRestart() ? 0 : 1000);
    connect(&Timer1, &QTimer::timeout, this, &TUpdateRun::Timer1Timer);
    Timer1.start();
}

TUpdateRun::~TUpdateRun()
{
    m_ftpThread.quit();
    m_ftpThread.wait();
}

void TUpdateRun::addLog(const QString& line)
{
    m_log->add(line.toStdString());
}

void TUpdateRun::Timer1Timer()
{
    Timer1.stop();
    m_settings.LoadSettings();
    if (isAgentRestart()) {
        addLog(QStringLiteral("the agent starts again within its session: no update"));
        return StartClient();
    }
    if (m_settings.SrvAddress.isEmpty() || !m_settings.Register)
        return StartClient();
    if (m_attempts == 0 && !m_connected) {
        FtpUpdater::Account account{m_settings.SrvAddress, m_settings.SrvPort + 3, {}, {}};
        try {
            const FtpAccountSettings ftp = m_settings.LoadFtpAccount();
            account.user = ftp.user;
            account.password = ftp.password;
        } catch (const std::exception& error) {
            // Without the account no sign-in can succeed: the same as a refused one.
            addLog(QStringLiteral("Exception try connect : %1 on Port %2 at address %3")
                       .arg(QString::fromStdString(error.what()))
                       .arg(account.port)
                       .arg(account.host));
            return connectDone(false);
        }
        QMetaObject::invokeMethod(m_ftp, [ftp = m_ftp, account] { ftp->connectAndList(account); });
        return;
    }
    if (m_connected)
        return downloadDone(); // disconnects first; the client starts when that is done
    StartClient();
}

void TUpdateRun::connectDone(bool signedIn)
{
    if (!signedIn) {
        ++m_attempts;
        Timer1.start(); // the next tick starts the client without an update
        return;
    }
    m_connected = true;
    deleteOldClient();
    const QString folder = m_settings.LOCALPATH;
    QMetaObject::invokeMethod(m_ftp, [ftp = m_ftp, folder] { ftp->downloadAll(folder); });
}

void TUpdateRun::deleteOldClient()
{
    addLog(QStringLiteral("want to Delete existing file"));
    const auto program = resolveFileName(QFile::encodeName(m_settings.LOCALPATH).toStdString(),
                                         ClientStarter::ClientProgramName.toStdString());
    if (::unlink(program.c_str()) != 0 && errno != ENOENT) {
        addLog(QStringLiteral("Exception Delete existing file: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    addLog(QStringLiteral("existing file deleted"));
}

void TUpdateRun::downloadDone()
{
    m_connected = false;
    QMetaObject::invokeMethod(m_ftp, [ftp = m_ftp] { ftp->disconnectFtp(); });
}

void TUpdateRun::StartClient()
{
    m_starter.StartClient();
    emit finished();
}

} // namespace varnel::launcher
