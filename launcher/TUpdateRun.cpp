#include "launcher/TUpdateRun.h"

#include "platform/AgentRestart.h"
#include "platform/ClientTrustedTree.h"
#include "platform/FileNameResolver.h"
#include "platform/LocaleTime.h"
#include "platform/NativePath.h"
#include "platform/OnlyRootMayChange.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace varnel::launcher {

TUpdateRun::TUpdateRun(const QString& home, QObject* parent)
    : QObject(parent), m_settings(home), m_starter(m_settings, [this](const QString& line) { addLog(line); }),
      m_ftp(new FtpUpdater)
{
    // The home gives the settings (the data folder and the master among them), the FTP account
    // and the key; the data folder what runs. Both must be root's alone.
    const bool homeIsRoots = onlyRootMayChange(nativePath(QFileInfo(home).absoluteFilePath()));
    m_layoutIsRoots = homeIsRoots && dataFolderIsRoots();
    if (m_layoutIsRoots) {
        // What an older version left open is closed.
        for (const QString& folder : {home, m_settings.LOCALPATH})
            keepClientTreeToOwner(nativePath(folder));
        m_log = std::make_unique<TextLog>(nativePath(m_settings.dataFile(LogFileName)));
    }
    addLog(QStringLiteral("start : ") + localDateTimeText());
    addLog(QString(57, QLatin1Char('-')));
    if (!m_layoutIsRoots)
        addLog(QStringLiteral("Exception %1: %2 or a folder on its way may be changed by others than root: "
                              "nothing is fetched or started")
                   .arg(homeIsRoots ? QStringLiteral("data folder") : QStringLiteral("home folder"),
                        homeIsRoots ? m_settings.LOCALPATH : home));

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

bool TUpdateRun::dataFolderIsRoots()
{
    const std::filesystem::path folder = nativePath(QFileInfo(m_settings.LOCALPATH).absoluteFilePath());
    std::error_code error;
    std::filesystem::path existing = folder;
    while (!std::filesystem::exists(existing, error) && existing.has_relative_path())
        existing = existing.parent_path();
    if (!onlyRootMayChange(existing))
        return false;
    QDir().mkpath(m_settings.LOCALPATH);
    return onlyRootMayChange(folder);
}

void TUpdateRun::addLog(const QString& line)
{
    if (m_log)
        m_log->add(line.toStdString());
    else
        std::fprintf(stderr, "VarnelStart: %s\n", line.toLocal8Bit().constData());
}

void TUpdateRun::Timer1Timer()
{
    Timer1.stop();
    if (!m_layoutIsRoots)
        return emit finished();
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
        return disconnectFtp(); // the client starts when that is done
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
    // The old agent stays until its successor has arrived whole (each file replaces its old one
    // only then), so a failed download never leaves the PC without its agent.
    const QString folder = m_settings.LOCALPATH;
    QMetaObject::invokeMethod(m_ftp, [ftp = m_ftp, folder] { ftp->downloadAll(folder); });
}

void TUpdateRun::downloadDone(bool whole, const QStringList& names)
{
    // An update that found no agent in "Upload" takes the old one away, so the launcher's own
    // copy starts in its place; an agent listed there replaced the old one when it arrived whole.
    if (whole && !names.contains(ClientStarter::ClientProgramName, Qt::CaseInsensitive))
        deleteOldClient();
    disconnectFtp();
}

void TUpdateRun::deleteOldClient()
{
    addLog(QStringLiteral("want to Delete existing file"));
    const auto program = resolveFileName(nativePath(m_settings.LOCALPATH), ClientStarter::ClientProgramName.toStdString());
    if (::unlink(program.c_str()) != 0 && errno != ENOENT) {
        addLog(QStringLiteral("Exception Delete existing file: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    addLog(QStringLiteral("existing file deleted"));
}

void TUpdateRun::disconnectFtp()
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
