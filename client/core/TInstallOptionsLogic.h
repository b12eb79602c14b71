#pragma once
// The install dialog's logic (`TInstallOptionsDlg`): when it closes, the firewall service becomes
// the system service "VarnelFirewallService", the VNC server (x11vnc) the service "WinVNC4" when
// asked, and the Ctrl+Alt+Del lock is made available when asked; `CtrlAltDel` in
// "VarnelClient.ini" says whether it was. Failures are written to the debug log and named to the
// person at the dialog (failedSteps); a firewall service left out for its signature is told at once.
// Where a package installed the firewall service, its unit stays as the package made it and the
// dialog tells whether it starts with the system. Otherwise the firewall service runs as root
// from the data folder, which the master's update fills: it is installed only when the school's
// signing key vouches for it. What the installation made on the system is noted in
// "VarnelSetup.list" in the program folder as soon as it is there, also when a later part of its
// step failed, so that purging the package takes back just that.
#include "common/ClientFiles.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

namespace varnel {
class IniFile;
class ServiceManager;
class SystemdCtrlAltDel;
class X11VncService;
} // namespace varnel

namespace varnel::client {

class DebugLog;
class TMainObject;

namespace install_text {
// Shown before the dialog closes when the Ctrl+Alt+Del lock is ticked: there is no logon DLL here;
// the masked systemd target outlives "apt remove" and is taken back by the package's purge, which
// reads what the registration noted.
inline const QString UninstallWarning = QStringLiteral(
    "ACHTUNG!\rVOR DER DEINSTALLATION DES CLIENT: Diese Option maskiert das systemd-Ziel \"ctrl-alt-del.target\" "
    "dauerhaft, damit Strg+Alt+Entf den Rechner auch an einer Textkonsole nicht neu startet. \"apt purge "
    "varnel-client\" hebt die Maskierung wieder auf, ohne weiteres Zutun; nach \"apt remove varnel-client\" bleibt "
    "sie bestehen, bis das Paket mit \"apt purge\" ganz entfernt ist. Eine Maskierung, die schon vor der "
    "Registrierung bestand, bleibt auch dann bestehen.");
// Shown after the installation when the firewall service was not installed because its signature
// could not be confirmed.
inline const QString FirewallNotSigned = QStringLiteral(
    "Der Firewall-Dienst \"VarnelFirewallService\" wurde nicht installiert, da die Signatur von "
    "\"VNFireWallService\" nicht bestätigt werden konnte.\r\"Internet sperren\" bleibt auf diesem Rechner ohne "
    "Wirkung, bis der Dienst mit einer gültigen Signatur der Schule (\"VNFireWallService.sig\") installiert ist.");
// The names of the installation's steps, as the dialog names a failed one.
inline const QString FirewallStep = QStringLiteral("Dienst \"VarnelFirewallService\"");
inline const QString VncStep = QStringLiteral("Dienst \"WinVNC4\"");
inline const QString CtrlAltDelStep = QStringLiteral("Strg+Alt+Entf-Sperre (\"ctrl-alt-del.target\")");
inline const QString SettingsStep = QStringLiteral("Einstellungen in \"VarnelClient.ini\"");
inline const QString RecordStep = QStringLiteral("Liste der Einrichtung \"VarnelSetup.list\"");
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
    // After `FormClose`: each step that failed, named, with its reason; empty when all went well.
    const QStringList& failedSteps() const { return failedSteps_; }

    // Where the firewall service's program and the x11vnc password lie.
    std::filesystem::path firewallProgram() const;
    std::filesystem::path vncPasswordFile() const;

private:
    void installFirewallService();
    void installVncService();
    void installCtrlAltDelLock();
    // Writes the failure to the debug log and keeps it for the dialog.
    void stepFailed(const QString& step, const char* what, const std::string& error);
    void noteMade(const std::string& line);
    void writeIniSwitches(const std::function<void(IniFile&)>& change);

    Parts parts_;
    QString notice_;
    QStringList failedSteps_;
};

} // namespace varnel::client
