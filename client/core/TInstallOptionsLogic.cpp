#include "client/core/TInstallOptionsLogic.h"

#include "client/core/DebugLog.h"
#include "client/core/TMainObject.h"
#include "client/core/VncServerSettings.h"
#include "common/AtomicFile.h"
#include "common/IniFile.h"
#include "platform/CodeSignature.h"
#include "platform/SecretFile.h"
#include "platform/ServiceManager.h"
#include "platform/SystemdCtrlAltDel.h"
#include "platform/X11VncService.h"

#include <QDir>
#include <QFile>

namespace varnel::client {

QString TInstallOptionsLogic::WeiterClick() const
{
    return ctrlAltDelLock ? install_text::UninstallWarning : QString();
}

void TInstallOptionsLogic::FormClose()
{
    notice_.clear();
    failedSteps_.clear();
    installFirewallService();
    if (installVnc)
        installVncService();
    installCtrlAltDelLock();
}

std::filesystem::path TInstallOptionsLogic::firewallProgram() const
{
    const QString folder = QDir(parts_.settings.programFolder()).absolutePath();
    return std::filesystem::path(QFile::encodeName(folder).toStdString()) / FirewallProgramName;
}

std::filesystem::path TInstallOptionsLogic::vncPasswordFile() const
{
    return firewallProgram().parent_path() / VncPasswordFileName;
}

void TInstallOptionsLogic::installFirewallService()
{
    if (parts_.services.isPackagedService(FirewallServiceName)) {
        // The package's unit runs the installed program; a unit below /etc would shadow it.
        if (!parts_.services.isServiceEnabled(FirewallServiceName)) {
            stepFailed(install_text::FirewallStep, FirewallServiceName, "the packaged service does not start with the system");
            notice_ = install_text::FirewallNotEnabled;
        }
        return;
    }
    const std::filesystem::path program = firewallProgram();
    std::string error;
    try {
        const std::filesystem::path keyFile = parts_.signingKeyFile.empty()
                                                  ? CodeSignature::trustedKeyFile(program.parent_path())
                                                  : parts_.signingKeyFile;
        const std::string key = CodeSignature::loadTrustedPublicKey(keyFile);
        if (!CodeSignature::verifyFile(program, key, &error)) {
            stepFailed(install_text::FirewallStep, FirewallServiceName, "not signed: " + error);
            notice_ = install_text::FirewallNotSigned;
            return;
        }
    } catch (const std::exception& failure) {
        // Without a trustworthy key the signature cannot be confirmed either.
        stepFailed(install_text::FirewallStep, FirewallServiceName, failure.what());
        notice_ = install_text::FirewallNotSigned;
        return;
    }
    // A unit this step wrote is noted even when enabling it failed afterwards: purge takes it back.
    const bool existed = parts_.services.hasService(FirewallServiceName);
    const bool made = parts_.services.createService({FirewallServiceName, FirewallServiceName, {program.string()}}, error);
    if (made || (!existed && parts_.services.hasService(FirewallServiceName)))
        noteMade(std::string("unit ") + FirewallServiceName + ".service");
    if (!made)
        stepFailed(install_text::FirewallStep, FirewallServiceName, error);
}

void TInstallOptionsLogic::installVncService()
{
    const VncServerSettings::Values settings = VncServerSettings(parts_.registryRoot).current();
    if (settings.passwordRequired) {
        try {
            readSecretFile(vncPasswordFile());
        } catch (const std::exception& failure) {
            // The service is still made: x11vnc refuses to run without its password, and starts
            // once the file is there.
            stepFailed(install_text::VncStep, X11VncService::ServiceName, failure.what());
        }
    }
    std::string error;
    const bool existed = parts_.services.hasService(X11VncService::ServiceName);
    const bool made = parts_.vnc.install(settings.port, settings.passwordRequired, error);
    if (made || (!existed && parts_.services.hasService(X11VncService::ServiceName)))
        noteMade(std::string("unit ") + X11VncService::ServiceName + ".service");
    if (!made)
        stepFailed(install_text::VncStep, X11VncService::ServiceName, error);
    writeIniSwitches([](IniFile& ini) {
        ini.writeBool("VNC", "Autoregister", false);
        ini.writeBool("VNC", "Autostart", false);
    });
}

void TInstallOptionsLogic::installCtrlAltDelLock()
{
    if (ctrlAltDelLock) {
        // A mask that was there before is the administrator's, and stays after a purge.
        const bool masked = parts_.ctrlAltDel.isInstalled();
        std::string error;
        const bool made = parts_.ctrlAltDel.install(error);
        if (!masked && (made || parts_.ctrlAltDel.isInstalled()))
            noteMade(std::string("mask ") + SystemdCtrlAltDel::Target);
        if (!made)
            stepFailed(install_text::CtrlAltDelStep, "CtrlAltDel", error);
    }
    const bool lock = ctrlAltDelLock;
    parts_.settings.CtrlAltDel = lock;
    writeIniSwitches([lock](IniFile& ini) { ini.writeBool("CONNECT", "CtrlAltDel", lock); });
}

void TInstallOptionsLogic::writeIniSwitches(const std::function<void(IniFile&)>& change)
{
    if (!parts_.settings.updateClientIni(change))
        stepFailed(install_text::SettingsStep, ClientFiles::Settings, "cannot be written");
}

void TInstallOptionsLogic::noteMade(const std::string& line)
{
    const std::filesystem::path record = firewallProgram().parent_path() / SetupRecordName;
    std::string lines;
    try {
        lines = readWholeFile(record);
    } catch (const std::exception&) {
        // none yet
    }
    if (("\n" + lines).find("\n" + line + "\n") != std::string::npos)
        return;
    try {
        writeFileAtomically(record, lines + line + "\n", 0600);
    } catch (const std::exception& failure) {
        stepFailed(install_text::RecordStep, SetupRecordName, failure.what());
    }
}

void TInstallOptionsLogic::stepFailed(const QString& step, const char* what, const std::string& error)
{
    failedSteps_ << step + QStringLiteral(": ") + QString::fromStdString(error);
    parts_.log.append(QStringLiteral("INSTALL ERROR - %1 - %2").arg(QString::fromLatin1(what), QString::fromStdString(error)));
}

} // namespace varnel::client
