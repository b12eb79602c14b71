#include "client/core/ProfileApplier.h"

#include "client/core/ClientHooks.h"
#include "client/core/ComponentSwitches.h"
#include "client/core/FirewallCommandSender.h"
#include "client/core/GuardedStep.h"
#include "client/core/LockScreen.h"
#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "common/Cp1252.h"
#include "common/IniFile.h"
#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"
#include "platform/ProgramStarter.h"
#include "platform/SystemPower.h"
#include "platform/WorkstationLock.h"

#include <QFile>

#include <array>
#include <stdexcept>

namespace varnel::client {

namespace {

QString fromAnsi(const std::string& text)
{
    return QString::fromStdString(cp1252ToUtf8(text));
}

} // namespace

ProfileApplier::ProfileApplier(Parts parts, Extensions extensions)
    : parts_(std::move(parts))
    , extensions_(std::move(extensions))
{
}

void ProfileApplier::ApplyProfile(TreeList& RestrictTree)
{
    const RestrictionProfile profile(RestrictTree);
    log(QStringLiteral("command recive ") + fromAnsi(RestrictTree.text(RestrictionProfile::FlagsRow)));
    if (profile.isStartProfile()) {
        storeStartProfile(RestrictTree);
        return;
    }
    resetEverything();
    RestrictionFlags flags = profile.flags();
    log(QStringLiteral("command translate: ") + fromAnsi(flags.text()));
    for (std::size_t position = 0; position < RestrictionCount; ++position) {
        if (flags.isSet(position))
            carryOut(position, RestrictTree, flags);
    }
    guarded("browser", [&] { followBrowser(profile); });
    takeRestoreSwitches(profile);
}

void ProfileApplier::liftAllRestrictions()
{
    guarded("keyboard hook", [&] { setLock(LockSwitch::KeyboardHook, false); });
    guarded("RestoreAll", [&] { parts_.lock.restoreAll(); });
    guarded("shell hook", [&] { setLock(LockSwitch::ShellHook, false); });
    guarded("RestoreAll", [&] { parts_.lock.restoreAll(); });
    guarded("start menu", [&] {
        if (extensions_.resetStartMenu)
            extensions_.resetStartMenu();
    });
    guarded("drive lock", [&] {
        if (extensions_.setDriveLock)
            extensions_.setDriveLock(true);
    });
    // The lock screen stays, and so does the lock of the keys that would leave the session past it.
    if (lockScreenShown_)
        guarded("lock screen", [&] { setLock(LockSwitch::LeaveSession, true); });
}

void ProfileApplier::registerWith(ClientHooks& hooks, TreeManager& documents)
{
    hooks.applyRestrictTree = [this, &documents](ProfileSource) { ApplyProfile(documents.RestrictTree); };
    hooks.liftAllRestrictions = [this] { liftAllRestrictions(); };
}

void ProfileApplier::storeStartProfile(TreeList& tree)
{
    // Kept for the outages to come; nothing on the PC changes now.
    RestrictionProfile::setCommand(tree, std::string(RestrictionProfile::RestrictCommand));
    guarded("default.dat", [&] {
        TreeListStream::saveToFile(tree, QFile::encodeName(parts_.settings.dataFile(StartProfileFileName)).toStdString());
    });
    if (!parts_.settings.updateRestoreIni([](IniFile& ini) { ini.writeBool("CONNECT", "Default", true); }))
        log(QStringLiteral("VarnelRestore.ini not written"));
}

void ProfileApplier::resetEverything()
{
    guarded("keyboard hook", [&] { setLock(LockSwitch::KeyboardHook, false); });
    guarded("shell hook", [&] { setLock(LockSwitch::ShellHook, false); });
    guarded("drive lock", [&] {
        if (extensions_.setDriveLock)
            extensions_.setDriveLock(true);
    });
    guarded("start menu", [&] {
        if (extensions_.resetStartMenu)
            extensions_.resetStartMenu();
    });
    for (LockSwitch which : ComponentSwitches)
        guarded("lock switch", [&] { setLock(which, false); });
    guarded("lock screen", [&] {
        lockScreenShown_ = false;
        parts_.lockScreen.hideLock();
        setLock(LockSwitch::LeaveSession, false);
    });
    guarded("firewall", [&] { parts_.firewall.SendFirewallCommand(0); });
}

void ProfileApplier::carryOut(std::size_t position, TreeList& tree, RestrictionFlags& flags)
{
    const auto restriction = static_cast<Restriction>(position);
    guarded(restrictionInfo(restriction).caption, [&] {
        if (position < ComponentSwitches.size()) {
            // Without the logon component's stand-in the Ctrl+Alt+Del lock stays unused.
            if (restriction == Restriction::CtrlAltDel && !parts_.settings.CtrlAltDel)
                return;
            setLock(ComponentSwitches[position], true);
            return;
        }
        switch (restriction) {
        case Restriction::ReplaceStartMenu:
            if (extensions_.buildProfileStartMenu)
                extensions_.buildProfileStartMenu(tree);
            break;
        case Restriction::StartProgram:
            StartProfilePrograms(tree, flags);
            break;
        case Restriction::Shutdown:
            ShutdownOnce(tree, flags);
            break;
        case Restriction::Keyboard:
            setLock(LockSwitch::KeyboardHook, true);
            break;
        case Restriction::Screen:
            // An X grab does not hold the keys that switch to a text console: they are locked too.
            lockScreenShown_ = true;
            parts_.lockScreen.showLock(fromAnsi(RestrictionProfile(tree).lockText()));
            setLock(LockSwitch::LeaveSession, true);
            break;
        case Restriction::Internet:
            parts_.firewall.SendFirewallCommand(1);
            break;
        case Restriction::MultimediaKeys:
            setLock(LockSwitch::ShellHook, true);
            break;
        case Restriction::RemovableMedia:
            if (extensions_.setDriveLock)
                extensions_.setDriveLock(false);
            break;
        default:
            break;
        }
    });
}

void ProfileApplier::StartProfilePrograms(TreeList& tree, RestrictionFlags& flags)
{
    // Each program starts once per received profile: the stored copy no longer asks for it.
    for (const std::string& program : RestrictionProfile(tree).startPrograms()) {
        // An opener that finds no application tells so later; it is logged like a failed start.
        auto lateFailure = [log = parts_.log](const std::string& reason) {
            if (log)
                log(QStringLiteral("PROFILE - StartProgram - ") + QString::fromStdString(reason));
        };
        if (!succeeded("StartProgram", parts_.programs.open(cp1252ToUtf8(program), lateFailure)))
            return;
        flags.set(Restriction::StartProgram, false);
        saveFlags(tree, flags, RestrictionFileName);
    }
}

void ProfileApplier::ShutdownOnce(TreeList& tree, RestrictionFlags& flags)
{
    flags.set(Restriction::Shutdown, false);
    saveFlags(tree, flags, RestrictionFileName);
    setLock(LockSwitch::KeyboardHook, true);
    // Without the master hearing of it the PC stays on; the keyboard stays blocked until the next profile.
    if (!parts_.sendLogout || !parts_.sendLogout()) {
        succeeded("Shutdown", Result::failed("LOGOUT not sent"));
        return;
    }
    succeeded("Shutdown", parts_.power.powerOff());
}

void ProfileApplier::followBrowser(const RestrictionProfile& profile)
{
    const BrowserFlags flags = profile.browserFlags();
    if (flags.opensBrowser()) {
        if (extensions_.showKioskBrowser)
            extensions_.showKioskBrowser(flags, cp1252ToUtf8(profile.browserAddress()));
    } else if (extensions_.hideKioskBrowser) {
        extensions_.hideKioskBrowser();
    }
}

void ProfileApplier::takeRestoreSwitches(const RestrictionProfile& profile)
{
    TMainObject& settings = parts_.settings;
    settings.AutoReset = false;
    settings.AutoRestore = false;
    if (!profile.hasRestoreSwitches())
        return;
    settings.AutoReset = profile.autoReset();
    settings.AutoRestore = profile.autoRestore();
    const bool written = settings.updateRestoreIni([&](IniFile& ini) {
        ini.writeBool("CONNECT", "AutoRestore", settings.AutoRestore);
        ini.writeBool("CONNECT", "AutoReset", settings.AutoReset);
    });
    if (!written)
        log(QStringLiteral("VarnelRestore.ini not written"));
}

void ProfileApplier::saveFlags(TreeList& tree, const RestrictionFlags& flags, const char* fileName)
{
    RestrictionProfile::setFlags(tree, flags);
    TreeListStream::saveToFile(tree, QFile::encodeName(parts_.settings.dataFile(fileName)).toStdString());
}

void ProfileApplier::setLock(LockSwitch which, bool on)
{
    succeeded("lock switch", parts_.lock.setSwitch(which, on));
}

bool ProfileApplier::succeeded(std::string_view action, const Result& result)
{
    if (!result)
        log(QStringLiteral("PROFILE - ") + QString::fromUtf8(action.data(), qsizetype(action.size())) + QStringLiteral(" - ")
            + QString::fromStdString(result.error()));
    return result.ok();
}

void ProfileApplier::guarded(std::string_view action, const std::function<void()>& step)
{
    guardedStep(QStringLiteral("PROFILE"), action, step, parts_.log);
}

void ProfileApplier::log(const QString& text) const
{
    if (parts_.log)
        parts_.log(text);
}

} // namespace varnel::client
