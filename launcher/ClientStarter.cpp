#include "launcher/ClientStarter.h"

#include "launcher/TMainObject.h"

#include "common/AtomicFile.h"
#include "platform/CodeSignature.h"
#include "platform/FileNameResolver.h"
#include "platform/NativePath.h"
#include "platform/ProgramHome.h"
#include "platform/VersionStamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnel::launcher {

namespace {

void copyFile(const QString& from, const QString& to, unsigned mode)
{
    writeFileAtomically(nativePath(to), readWholeFile(nativePath(from)), mode);
}

} // namespace

ClientStarter::ClientStarter(const TMainObject& settings, Log log) : m_settings(settings), m_log(std::move(log)) {}

QString ClientStarter::launcherCopy() const
{
    // Where the data folder is the launcher's own folder (as installed on a pupil PC), a program
    // of that name there may be one the master sent: the launcher's copy is the one beside it.
    const bool homeIsDataFolder = QFileInfo(m_settings.home()).canonicalFilePath()
        == QFileInfo(m_settings.LOCALPATH).canonicalFilePath();
    const auto inHome = resolveFileName(nativePath(m_settings.home()), ClientProgramName.toStdString());
    if (!homeIsDataFolder && std::filesystem::exists(inHome))
        return fromNativePath(inHome);
    return fromNativePath(resolveFileName(executableFolder(), ClientProgramName.toStdString()));
}

void ClientStarter::StartClient()
{
    m_clientCommand.clear();
    QDir().mkpath(m_settings.LOCALPATH);
    const QString program = fromNativePath(resolveFileName(nativePath(m_settings.LOCALPATH), ClientProgramName.toStdString()));
    copyClientIni();
    restoreProgramIfMissing(program);
    if (replaceUnsignedProgram(program))
        start(program);
}

void ClientStarter::copyClientIni()
{
    try {
        copyFile(m_settings.clientIniPath(), m_settings.dataFile(TMainObject::ClientIniName), 0644);
    } catch (const std::exception& error) {
        m_log(QStringLiteral("Exception copy settings: ") + QString::fromStdString(error.what()));
    }
}

void ClientStarter::copyLauncherProgram(const QString& program)
{
    const QString source = launcherCopy();
    copyFile(source, program, 0755);
    const QString signature = source + QStringLiteral(".sig");
    if (QFile::exists(signature))
        copyFile(signature, program + QStringLiteral(".sig"), 0644);
    else
        QFile::remove(program + QStringLiteral(".sig"));
}

void ClientStarter::restoreProgramIfMissing(const QString& program)
{
    if (QFile::exists(program))
        return;
    try {
        copyLauncherProgram(program);
    } catch (const std::exception& error) {
        m_log(QStringLiteral("Exception copy client: ") + QString::fromStdString(error.what()));
    }
}

bool ClientStarter::replaceUnsignedProgram(const QString& program)
{
    std::string reason;
    try {
        const std::string key = CodeSignature::loadTrustedPublicKey(nativePath(m_settings.signingKeyPath()));
        if (CodeSignature::verifyFile(nativePath(program), key, &reason)) {
            if (!launcherCopyIsNewer(program))
                return true;
            reason.clear();
        }
    } catch (const std::exception& error) {
        reason = error.what();
    }
    // What came from the data folder is not started unless the school signed it; the launcher's
    // own copy, installed with the launcher, takes its place. So it does when it is newer than a
    // signed one (the package was upgraded after the school signed its agent).
    if (!reason.empty())
        m_log(QStringLiteral("Code signature refused: ") + QString::fromStdString(reason));
    if (QFileInfo(program).canonicalFilePath() == QFileInfo(launcherCopy()).canonicalFilePath()) {
        // The data folder is the launcher's own folder, so a download may have replaced the
        // launcher's copy: nothing trustworthy is left to start.
        m_log(QStringLiteral("Exception start client: no signed client program"));
        return false;
    }
    try {
        QFile::remove(program);
        copyLauncherProgram(program);
        return true;
    } catch (const std::exception& error) {
        m_log(QStringLiteral("Exception copy client: ") + QString::fromStdString(error.what()));
        return false;
    }
}

bool ClientStarter::launcherCopyIsNewer(const QString& signedProgram) const
{
    const auto signedVersion = readVersionStamp(nativePath(signedProgram));
    const auto ownVersion = readVersionStamp(nativePath(launcherCopy()));
    if (compareVersions(ownVersion, signedVersion) <= 0)
        return false;
    m_log(QStringLiteral("Signed client %1 is older than the launcher's copy %2: the launcher's copy starts")
              .arg(QString::fromStdString(signedVersion.value_or("(no version)")),
                   QString::fromStdString(ownVersion.value_or(""))));
    return true;
}

void ClientStarter::start(const QString& program)
{
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QString folder = m_settings.LOCALPATH;
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    m_clientCommand = {program, QStringLiteral("--home"), folder};
}

} // namespace varnel::launcher
