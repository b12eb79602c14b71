#pragma once
// `ApplyProfile`: turns a restriction profile into the state of the pupil PC. A start profile is
// only stored; any other profile first lifts every restriction and then switches on exactly what
// its flags ask for: the workstation lock, the replacement start menu, the start programs, a
// one-time shutdown, keyboard and shell hooks, the lock screen, the Internet lock through the
// firewall service, the removable-media lock and the kiosk browser. It also takes the restore
// switches of "VarnelRestore.ini" from the profile. Every single action is guarded: one that fails
// never stops the others.
#include "common/BrowserFlags.h"
#include "common/RestrictionFlags.h"
#include "common/TreeList.h"
#include "platform/WorkstationLock.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>

namespace varnel {
class ProgramStarter;
class RestrictionProfile;
class SystemPower;
} // namespace varnel

namespace varnel::client {

class FirewallCommandSender;
class LockScreen;
class TMainObject;
struct ClientHooks;
class TreeManager;

class ProfileApplier {
public:
    struct Parts {
        TMainObject& settings;
        WorkstationLock& lock;
        LockScreen& lockScreen;
        ProgramStarter& programs;
        SystemPower& power;
        FirewallCommandSender& firewall;
        // Sends `LOGOUT` to the master; false when there is no connection.
        std::function<bool()> sendLogout;
        // The debug log (it writes only while `ISDEBUG` is on).
        std::function<void(const QString&)> log;
    };

    // The parts of the agent that other modules provide; a part left empty does nothing.
    struct Extensions {
        // The replacement start menu from the profile's program rows, and switching it off again.
        std::function<void(const TreeList& profile)> buildProfileStartMenu;
        std::function<void()> resetStartMenu;
        // The kiosk browser, opened with its flags and start address, or hidden.
        std::function<void(const BrowserFlags& flags, const std::string& address)> showKioskBrowser;
        std::function<void()> hideKioskBrowser;
        // `SetDriveLock`: unlock true frees removable media and stops the 30 s re-lock; false locks.
        std::function<void(bool unlock)> setDriveLock;
    };

    explicit ProfileApplier(Parts parts, Extensions extensions = {});

    // Applies `RestrictTree`. Changes it in place where the profile says so (the start profile's
    // command, the flags of positions 15 and 16 once carried out).
    void ApplyProfile(TreeList& RestrictTree);
    // The offline reset (`AutoReset`): every lock and hook released, the start menu and removable
    // media freed; the lock screen, the kiosk browser and the firewall stay as they are.
    void liftAllRestrictions();

    // Plugs into the agent: profiles it applies are taken from `documents.RestrictTree`.
    void registerWith(ClientHooks& hooks, TreeManager& documents);

private:
    void storeStartProfile(TreeList& tree);
    void resetEverything();
    void carryOut(std::size_t position, TreeList& tree, RestrictionFlags& flags);
    void StartProfilePrograms(TreeList& tree, RestrictionFlags& flags);
    void ShutdownOnce(TreeList& tree, RestrictionFlags& flags);
    void followBrowser(const RestrictionProfile& profile);
    void takeRestoreSwitches(const RestrictionProfile& profile);
    void saveFlags(TreeList& tree, const RestrictionFlags& flags, const char* fileName);
    // A lock switch; a switch that does not take full effect is logged and the profile goes on.
    void setLock(LockSwitch which, bool on);
    // Logs a failed platform call with the step it belongs to; true when it succeeded.
    bool succeeded(std::string_view action, const Result& result);
    void guarded(std::string_view action, const std::function<void()>& step);
    void log(const QString& text) const;

    Parts parts_;
    Extensions extensions_;
    bool lockScreenShown_ = false;
};

} // namespace varnel::client
