#pragma once
// The registration of the pupil PC, made once by the program and plugged into the agent: the
// connection dialog with the install dialog, on the running system's systemd, logind and the VNC
// server's settings. The agent opens the connection dialog at the first start of an unregistered
// PC and from "Optionen"; the dialog has a connection of its own, and while it is open the sign-in
// loop makes no new attempt (a PC signed in stays signed in).
#include "client/core/TInstallOptionsLogic.h"
#include "client/core/VncServerSettings.h"
#include "client/ui/TConnectOptionsDlg.h"
#include "client/ui/TInstallOptionsDlg.h"
#include "platform/LogindSystemPower.h"
#include "platform/SystemdCtrlAltDel.h"
#include "platform/SystemdServiceManager.h"
#include "platform/X11VncService.h"

#include <filesystem>
#include <string>

namespace varnel::client {

class ClientAgent;

struct RegistrationOptions {
    std::filesystem::path systemRoot; // empty: the running system's systemd units
    std::string display;              // empty: $DISPLAY, else ":0"
    std::filesystem::path signingKeyFile; // empty: the school's key where the PC keeps it
    SystemPower* power = nullptr;     // none: logind
};

class RegistrationServices {
public:
    using Options = RegistrationOptions;

    explicit RegistrationServices(ClientAgent& agent, Options options = {});
    ~RegistrationServices();

    // Runs the installed VNC server with changed settings (`SetVNCValues`); failures go to the
    // debug log.
    void applyVncSettings(const VncServerSettings::Values& values);

    TConnectOptionsDlg& connectOptions() { return connectDlg_; }
    TInstallOptionsDlg& installOptions() { return installDlg_; }

private:
    ClientAgent& agent_;
    SystemdServiceManager services_;
    SystemdCtrlAltDel ctrlAltDel_;
    X11VncService vnc_;
    LogindSystemPower logind_;
    TInstallOptionsLogic installLogic_;
    TInstallOptionsDlg installDlg_;
    TConnectOptionsDlg connectDlg_;
};

} // namespace varnel::client
