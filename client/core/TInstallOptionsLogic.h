#pragma once
// The install dialog's logic (`TInstallOptionsDlg`): when it closes, the firewall service becomes
// the system service "VarnelFirewallService", the VNC server (x11vnc) the service "WinVNC4" when
// asked, and the Ctrl+Alt+Del lock is made available when asked; `CtrlAltDel` in
// "VarnelClient.ini" says whether it was. Failures are written to the debug log only.
// The firewall service runs as root from the data folder, which the master's update fills: it
// is installed only when the school's signing key vouches for it.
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
inline const QString UninstallWarning = QStringLiteral(
    "ACHTUNG!\rVOR DER DEINSTALLATION DES CLIENT:Führen Sie unbedingt das Programm \"Zurodavaduvedoz.exe\" und "
    "\"uninstall viraved2\" im Installationsverzeichnis aus, da Sie sonst keine Anmeldung am PC mehr möglich sein "
    "wird!");
} // namespace install_text

class TInstallOptionsLogic {
public:
    static constexpr const char* FirewallServiceName = "VarnelFirewallService";
    static constexpr const char* FirewallProgramName = "VNFireWallService";
    // The x11vnc password: the first line of this file in the program folder, readable by its
    // owner only.
    static constexpr const char* VncPasswordFileName = "WinVNC4.passwd";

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

    // Where the firewall service's program and the x11vnc password lie.
    std::filesystem::path firewallProgram() const;
    std::filesystem::path vncPasswordFile() const;

private:
    void installFirewallService();
    void installVncService();
    void installCtrlAltDelLock();
    void logFailure(const char* what, const std::string& error) const;

    Parts parts_;
};

} // namespace varnel::client
