#pragma once
// Everything the profile application needs on the pupil's Linux desktop, made once by the program
// and plugged into the agent's hooks: the X11 workstation lock (with the Ctrl+Alt+Del target of
// the running system), the lock screen, the program starter (which runs every program as the
// pupil, see PupilSession), the power-off, the firewall command sender, the replacement start
// menu, the kiosk browser, the removable-media lock and the applier itself. Released in reverse, which unplugs the hooks and lifts every lock
// when the agent ends.
#include "client/core/DriveLock.h"
#include "client/core/FirewallCommandSender.h"
#include "client/core/KioskBrowser.h"
#include "client/core/MissingProgramsReporter.h"
#include "client/core/ProfileApplier.h"
#include "common/ClientFiles.h"
#include "client/ui/StartMenuServices.h"
#include "client/ui/TDisableScreenDlg.h"
#include "platform/DesktopProgramStarter.h"
#include "platform/SessionLauncher.h"
#include "platform/DesktopSession.h"
#include "platform/LinuxRemovableMedia.h"
#include "platform/LogindSystemPower.h"
#include "platform/PupilSession.h"
#include "platform/SystemdCtrlAltDel.h"
#include "platform/x11/X11WorkstationLock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace varnel::client {

class ClientAgent;
class PcWarningsReporter;
struct ClientHooks;

class ProfileServices {
public:
    // File in the program folder that lets the next start undo what a crashed agent left locked.
    static constexpr const char* LockStateFileName = ClientFiles::WorkstationLockState;

    struct Options {
        std::string display;                 // empty: $DISPLAY
        std::filesystem::path systemRoot;    // empty: the running system's systemd units
        std::optional<DesktopSessionKind> session; // none: as the environment tells
        std::filesystem::path kioskProgram;  // empty: the installed VarnelKiosk
        LinuxRemovableMedia::Options removableMedia;
    };

    // Said in the agent's log and beside its tray icon in a Wayland session.
    static inline const QString WaylandNotice =
        QStringLiteral("Wayland-Sitzung: Tastenkombinationen, Maus, Taskleiste und Desktop lassen sich hier nicht "
                       "sperren. Gesperrt werden nur X11-Sitzungen.");

    // Opens the lock on the display; without a display, or in a Wayland session, every lock
    // switch reports a failure and the rest of the profile still applies. The start menu, the
    // kiosk browser and the removable-media lock serve the profile's extensions that the caller
    // leaves empty.
    explicit ProfileServices(ClientAgent& agent, Options options = {}, ProfileApplier::Extensions extensions = {});
    ~ProfileServices();

    // What the tray tells about the lock: why this desktop cannot be locked, or an empty text.
    const QString& lockNotice() const { return lockNotice_; }

    ProfileApplier& applier() { return *applier_; }
    // Runs programs for the pupil (as the session's user), for every part of the agent.
    SessionLauncher& pupilPrograms() { return *pupilPrograms_; }
    // The pupil's session the programs run in; none when it could not be found (nothing starts then).
    std::optional<PupilSession> pupilSession() const;
    FirewallCommandSender& firewall() { return *firewall_; }
    WorkstationLock& lock() { return *lock_; }
    // The lock on an X11 desktop, none where nothing can be locked. Its `lockEffectChanged` says
    // when the keyboard lock or the lock screen has not taken full effect within a second, and
    // when it later has.
    X11WorkstationLock* x11Lock() const;
    StartMenuServices& startMenu() { return *startMenu_; }
    KioskBrowser& kioskBrowser() { return *kiosk_; }
    DriveLock& driveLock() { return *drives_; }

private:
    // Fills the extensions the caller left empty with this object's parts.
    void plugIn(ProfileApplier::Extensions& extensions);
    // A lock that a pupil's program keeps from taking full effect shows on the PC's row.
    void reportLockEffect(PcWarningsReporter& warnings);

    ClientHooks& hooks_;
    QString lockNotice_;
    SystemdCtrlAltDel ctrlAltDel_;
    std::unique_ptr<WorkstationLock> lock_;
    TDisableScreenDlg lockScreen_;
    std::unique_ptr<SessionLauncher> pupilPrograms_;
    DesktopProgramStarter programs_;
    LogindSystemPower power_;
    std::unique_ptr<FirewallCommandSender> firewall_;
    LinuxRemovableMedia media_;
    std::unique_ptr<DriveLock> drives_;
    std::unique_ptr<StartMenuServices> startMenu_;
    std::unique_ptr<MissingProgramsReporter> missingPrograms_; // follows the start menu
    std::unique_ptr<KioskBrowser> kiosk_;
    std::unique_ptr<ProfileApplier> applier_;
};

} // namespace varnel::client
