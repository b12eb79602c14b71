#pragma once
// Everything the profile application needs on the pupil's Linux desktop, made once by the program
// and plugged into the agent's hooks: the X11 workstation lock (with the Ctrl+Alt+Del target of
// the running system), the lock screen, the program starter (which runs every program as the
// pupil, see PupilSession), the power-off, the firewall command sender and the applier itself. Released in reverse, which unplugs the hooks and lifts every lock
// when the agent ends.
#include "client/core/FirewallCommandSender.h"
#include "client/core/ProfileApplier.h"
#include "client/ui/TDisableScreenDlg.h"
#include "platform/DesktopProgramStarter.h"
#include "platform/SessionLauncher.h"
#include "platform/DesktopSession.h"
#include "platform/LogindSystemPower.h"
#include "platform/SystemdCtrlAltDel.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace varnel::client {

class ClientAgent;
struct ClientHooks;

class ProfileServices {
public:
    // File in the program folder that lets the next start undo what a crashed agent left locked.
    static constexpr const char* LockStateFileName = "workstation-lock.state";

    struct Options {
        std::string display;                 // empty: $DISPLAY
        std::filesystem::path systemRoot;    // empty: the running system's systemd units
        std::optional<DesktopSessionKind> session; // none: as the environment tells
    };

    // Said in the agent's log and beside its tray icon in a Wayland session.
    static inline const QString WaylandNotice =
        QStringLiteral("Wayland-Sitzung: Tastenkombinationen, Maus, Taskleiste und Desktop lassen sich hier nicht "
                       "sperren. Gesperrt werden nur X11-Sitzungen.");

    // Opens the lock on the display; without a display, or in a Wayland session, every lock
    // switch reports a failure and the rest of the profile still applies.
    explicit ProfileServices(ClientAgent& agent, Options options = {}, ProfileApplier::Extensions extensions = {});
    ~ProfileServices();

    // What the tray tells about the lock: why this desktop cannot be locked, or an empty text.
    const QString& lockNotice() const { return lockNotice_; }

    ProfileApplier& applier() { return *applier_; }
    // Runs programs for the pupil (as the session's user), for every part of the agent.
    SessionLauncher& pupilPrograms() { return *pupilPrograms_; }
    FirewallCommandSender& firewall() { return *firewall_; }
    WorkstationLock& lock() { return *lock_; }

private:
    ClientHooks& hooks_;
    QString lockNotice_;
    SystemdCtrlAltDel ctrlAltDel_;
    std::unique_ptr<WorkstationLock> lock_;
    TDisableScreenDlg lockScreen_;
    std::unique_ptr<SessionLauncher> pupilPrograms_;
    DesktopProgramStarter programs_;
    LogindSystemPower power_;
    std::unique_ptr<FirewallCommandSender> firewall_;
    std::unique_ptr<ProfileApplier> applier_;
};

} // namespace varnel::client
