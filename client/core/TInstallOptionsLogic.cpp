#include "client/core/TInstallOptionsLogic.h"

#include "client/core/DebugLog.h"
#include "client/core/TMainObject.h"
#include "client/core/VncServerSettings.h"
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
    const std::filesystem::path program = firewallProgram();
    std::string error;
    try {
        const std::filesystem::path keyFile = parts_.signingKeyFile.empty()
                                                  ? CodeSignature::trustedKeyFile(program.parent_path())
                                                  : parts_.signingKeyFile;
        const std::string key = CodeSignature::loadTrustedPublicKey(keyFile);
        if (!CodeSignature::verifyFile(program, key, &error)) {
            logFailure(FirewallServiceName, "not signed: " + error);
            notice_ = install_text::FirewallNotSigned;
            return;
        }
    } catch (const std::exception& failure) {
        // Without a trustworthy key the signature cannot be confirmed either.
        logFailure(FirewallServiceName, failure.what());
        notice_ = install_text::FirewallNotSigned;
        return;
    }
    if (!parts_.services.createService({FirewallServiceName, FirewallServiceName, {program.string()}}, error))
        logFailure(FirewallServiceName, error);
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
            logFailure(X11VncService::ServiceName, failure.what());
        }
    }
    std::string error;
    if (!parts_.vnc.install(settings.port, settings.passwordRequired, error))
        logFailure(X11VncService::ServiceName, error);
    parts_.settings.updateClientIni([](IniFile& ini) {
        ini.writeBool("VNC", "Autoregister", false);
        ini.writeBool("VNC", "Autostart", false);
    });
}

void TInstallOptionsLogic::installCtrlAltDelLock()
{
    if (ctrlAltDelLock) {
        std::string error;
        if (!parts_.ctrlAltDel.install(error))
            logFailure("CtrlAltDel", error);
    }
    const bool lock = ctrlAltDelLock;
    parts_.settings.CtrlAltDel = lock;
    parts_.settings.updateClientIni([lock](IniFile& ini) { ini.writeBool("CONNECT", "CtrlAltDel", lock); });
}

void TInstallOptionsLogic::logFailure(const char* what, const std::string& error) const
{
    parts_.log.append(QStringLiteral("INSTALL ERROR - %1 - %2").arg(QString::fromLatin1(what), QString::fromStdString(error)));
}

} // namespace varnel::client
