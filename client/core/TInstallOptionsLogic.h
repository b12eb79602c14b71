#pragma once
// The install dialog's logic (`TInstallOptionsDlg`): when it closes, the firewall service becomes
// the system service "VarnelFirewallService", the VNC server (x11vnc) the service "WinVNC4" when
// asked, and the Ctrl+Alt+Del lock is made available when asked; `CtrlAltDel` in
// "VarnelClient.ini" says whether it was. Failures are written to the debug log; a firewall
// service left out for its signature is also told to the person at the dialog.
// Where a package installed the firewall service, its unit stays as the package made it and the
// dialog tells whether it starts with the system. Otherwise the firewall service runs as root
// from the data folder, which the master's update fills: it is installed only when the school's
// signing key vouches for it. What the installation made on the system is noted in
// "VarnelSetup.list" in the program folder, so that purging the package takes back just that.
#include "common/ClientFiles.h"

#include <QString>

#include <filesystem>

namespace varnel {
class ServiceManager;
class SystemdCtrlAltDel;
class X11VncService;
} // namespace varnel

namespace varnel::client {

class DebugLog;
class TMainObject;

namespace install_text {
// Shown before the dialog closes when the Ctrl+Alt+Del lock is ticked: there is no logon DLL here;
// what stays behind after the client is removed is the masked systemd target.
inline const QString UninstallWarning = QStringLiteral(
    "ACHTUNG!\rVOR DER DEINSTALLATION DES CLIENT: Diese Option maskiert das systemd-Ziel \"ctrl-alt-del.target\" "
    "dauerhaft, damit Strg+Alt+Entf den Rechner auch an einer Textkonsole nicht neu startet. Führen Sie vor der "
    "Deinstallation unbedingt \"systemctl unmask ctrl-alt-del.target\" als root aus, da Strg+Alt+Entf sonst auch "
    "danach keinen Neustart mehr auslöst!");
// Shown after the installation when the firewall service was not installed because its signature
// could not be confirmed.
inline const QString FirewallNotSigned = QStringLiteral(
    "Der Firewall-Dienst \"VarnelFirewallService\" wurde nicht installiert, da die Signatur von "
    "\"VNFireWallService\" nicht bestätigt werden konnte.\r\"Internet sperren\" bleibt auf diesem Rechner ohne "
    "Wirkung, bis der Dienst mit einer gültigen Signatur der Schule (\"VNFireWallService.sig\") installiert ist.");
// Shown after the installation when the packaged firewall service does not start with the system.
inline const QString FirewallNotEnabled = QStringLiteral(
    "Der Firewall-Dienst \"VarnelFirewallService\" ist installiert, startet aber nicht mit dem System.\r"
    "\"Internet sperren\" bleibt auf diesem Rechner ohne Wirkung, bis er als root mit \"systemctl enable --now "
    "VarnelFirewallService\" eingeschaltet ist.");
} // namespace install_text

class TInstallOptionsLogic {
public:
    static constexpr const char* FirewallServiceName = "VarnelFirewallService";
    static constexpr const char* FirewallProgramName = "VNFireWallService";
    // The x11vnc password: the first line of this file in the program folder, readable by its
    // owner only.
    static constexpr const char* VncPasswordFileName = ClientFiles::VncPassword;
    // What the installation made on the system, one line each: "unit NAME.service" or
    // "mask ctrl-alt-del.target" (read by the package's purge).
    static constexpr const char* SetupRecordName = ClientFiles::SetupRecord;

    struct Parts {
        TMainObject& settings;
        ServiceManager& services;
        X11VncService& vnc;
        const SystemdCtrlAltDel& ctrlAltDel;
        QString registryRoot; // the agent's key store, which holds the VNC server's settings
        const DebugLog& log;
        // The public half of the school's signing key; empty: where every program of the PC finds it.
        std::filesystem::path signingKeyFile = {};
    };

    explicit TInstallOptionsLogic(Parts parts) : parts_(std::move(parts)) {}

    // The two check boxes, ticked at first.
    bool installVnc = true;
    bool ctrlAltDelLock = true;

    // "Weiter": the warning to show before the dialog closes, or an empty text.
    QString WeiterClick() const;
    // The dialog closes, by whatever means: creates the services and the lock.
    void FormClose();
    // After `FormClose`: what the dialog tells about the installation (the firewall service left
    // out for its signature, or a packaged one that does not start), or an empty text.
    const QString& installNotice() const { return notice_; }

    // Where the firewall service's program and the x11vnc password lie.
    std::filesystem::path firewallProgram() const;
    std::filesystem::path vncPasswordFile() const;

private:
    void installFirewallService();
    void installVncService();
    void installCtrlAltDelLock();
    void logFailure(const char* what, const std::string& error) const;
    void noteMade(const std::string& line) const;

    Parts parts_;
    QString notice_;
};

} // namespace varnel::client
