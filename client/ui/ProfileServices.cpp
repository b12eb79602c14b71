#include "client/ui/ProfileServices.h"

#include "client/core/ClientAgent.h"
#include "client/core/SignInLoop.h"
#include "client/core/TMainObject.h"
#include "client/core/WireText.h"
#include "common/CommandLine.h"
#include "platform/InstalledFiles.h"
#include "platform/SystemdScope.h"
#include "platform/UserSessionLauncher.h"
#include "platform/x11/X11WorkstationLock.h"

#include <QDir>
#include <QFile>

#include <stdexcept>
#include <unistd.h>

namespace varnel::client {

namespace {

// Stands in when no X display can be opened: nothing can be locked, and the applier hears so.
class NoWorkstationLock : public WorkstationLock {
public:
    Result setSwitch(LockSwitch which, bool on) override
    {
        return on ? Result::failed(std::string(lockSwitchName(which)) + " not set") : Result::done();
    }
    bool isOn(LockSwitch) const override { return false; }
    void restoreAll() override {}
};

// Stands in when the session's user cannot be found: nothing is started, rather than as the agent.
class NoSessionLauncher : public SessionLauncher {
public:
    explicit NoSessionLauncher(std::string reason) : reason_(std::move(reason)) {}
    bool launch(const std::vector<std::string>&, std::string& error) override
    {
        error = reason_;
        return false;
    }

private:
    std::string reason_;
};

std::unique_ptr<SessionLauncher> openPupilSession(const DebugLog& log)
{
    const auto logLine = [&log](const std::string& line) { log.append(QString::fromStdString(line)); };
    try {
        return std::make_unique<UserSessionLauncher>(PupilSession::current(), &startSystemdScope, logLine);
    } catch (const std::exception& error) {
        logLine(std::string("PUPIL SESSION - ") + error.what());
        return std::make_unique<NoSessionLauncher>(error.what());
    }
}

std::unique_ptr<WorkstationLock> openLock(const ProfileServices::Options& where, const TMainObject& settings,
                                          const SystemdCtrlAltDel& ctrlAltDel, const DebugLog& log)
{
    if (where.session.value_or(desktopSessionKind()) == DesktopSessionKind::Wayland) {
        log.append(QStringLiteral("WORKSTATION LOCK - ") + ProfileServices::WaylandNotice);
        qWarning("VarnelClient: %s", qUtf8Printable(ProfileServices::WaylandNotice));
        return std::make_unique<NoWorkstationLock>();
    }
    X11WorkstationLock::Options options;
    options.display = where.display;
    options.stateFile = QFile::encodeName(QDir(settings.programFolder()).filePath(ProfileServices::LockStateFileName))
                            .toStdString();
    options.ctrlAltDel = &ctrlAltDel;
    try {
        // Only the pupil's programs may be disconnected, and only a pupil other than the agent's
        // own user has any; without one the lock still says when it lacks full effect.
        if (const uid_t pupil = PupilSession::current().uid; pupil != ::geteuid())
            options.pupil = pupil;
    } catch (const std::exception&) {
    }
    try {
        return std::make_unique<X11WorkstationLock>(options);
    } catch (const std::exception& error) {
        log.append(QStringLiteral("WORKSTATION LOCK - ") + QString::fromStdString(error.what()));
        return std::make_unique<NoWorkstationLock>();
    }
}

std::vector<std::string> kioskCommand(const std::filesystem::path& program)
{
    if (!program.empty())
        return {program.string()};
    // Where the package put it, never beside the running copy of the agent.
    return {InstalledFiles(VarnelPackage::Client).program("VarnelKiosk").string()};
}

} // namespace

ProfileServices::ProfileServices(ClientAgent& agent, Options options, ProfileApplier::Extensions extensions)
    : hooks_(agent.hooks())
    , lockNotice_(options.session.value_or(desktopSessionKind()) == DesktopSessionKind::Wayland ? WaylandNotice : QString())
    , ctrlAltDel_(options.systemRoot)
    , lock_(openLock(options, agent.settings(), ctrlAltDel_, agent.log()))
    , pupilPrograms_(openPupilSession(agent.log()))
    , programs_(*pupilPrograms_)
    , firewall_(std::make_unique<FirewallCommandSender>(agent.settings()))
    , media_(options.removableMedia)
    , drives_(std::make_unique<DriveLock>(media_))
{
    const auto sendLogout = [&agent] { return agent.IPClient().sendLine(CommandLineWriter("LOGOUT").line()); };
    startMenu_ = std::make_unique<StartMenuServices>(StartMenuServices::Parts{*lock_, programs_, power_, sendLogout});
    missingPrograms_ = std::make_unique<MissingProgramsReporter>(
        startMenu_->logic(), [&agent] { return wireText(agent.settings().ClientGUID); },
        [&agent](const std::string& line) { return agent.IPClient().sendLine(line); });
    QObject::connect(&agent.signIn(), &SignInLoop::signedIn, missingPrograms_.get(), &MissingProgramsReporter::signedIn);
    firewall_->reportTo(agent.pcWarnings());
    // The pupil's user, whose kiosk browser alone may take the agent's commands; nobody's when no
    // pupil's session could be found.
    const uid_t pupil = pupilSession() ? pupilSession()->uid : static_cast<uid_t>(-1);
    kiosk_ = std::make_unique<KioskBrowser>(
        KioskBrowser::Parts{*pupilPrograms_, *lock_, kioskCommand(options.kioskProgram), pupil});
    plugIn(extensions);
    ProfileApplier::Parts parts{
        agent.settings(),
        *lock_,
        lockScreen_,
        programs_,
        power_,
        *firewall_,
        sendLogout,
        [&agent](const QString& line) { agent.log().append(line); },
    };
    applier_ = std::make_unique<ProfileApplier>(std::move(parts), std::move(extensions));
    lockScreen_.keepBy(x11Lock());
    reportLockEffect(agent.pcWarnings());
    applier_->registerWith(agent.hooks(), agent.documents());
}

void ProfileServices::reportLockEffect(PcWarningsReporter& warnings)
{
    X11WorkstationLock* x11 = x11Lock();
    if (x11 == nullptr)
        return;
    QObject::connect(x11, &X11WorkstationLock::lockEffectChanged, &warnings,
        [&warnings](bool fullEffect) { warnings.set(PcWarning::LockIncomplete, !fullEffect); });
}

X11WorkstationLock* ProfileServices::x11Lock() const
{
    return dynamic_cast<X11WorkstationLock*>(lock_.get());
}

std::optional<PupilSession> ProfileServices::pupilSession() const
{
    const auto* pupil = dynamic_cast<const UserSessionLauncher*>(pupilPrograms_.get());
    return pupil ? std::optional<PupilSession>(pupil->session()) : std::nullopt;
}

ProfileServices::~ProfileServices()
{
    hooks_.applyRestrictTree = nullptr;
    hooks_.liftAllRestrictions = nullptr;
    lockScreen_.hideLock();
    // Nothing stays locked without an agent to free it: drives, mounts, the start menu's panels.
    drives_->SetDriveLock(true);
    startMenu_->logic().switchOff();
    lock_->restoreAll();
}

void ProfileServices::plugIn(ProfileApplier::Extensions& extensions)
{
    if (!extensions.buildProfileStartMenu)
        extensions.buildProfileStartMenu = [this](const TreeList& profile) { startMenu_->logic().BuildProfileStartMenu(profile); };
    if (!extensions.resetStartMenu)
        extensions.resetStartMenu = [this] { startMenu_->logic().switchOff(); };
    if (!extensions.showKioskBrowser) {
        extensions.showKioskBrowser = [this](const BrowserFlags& flags, const std::string& address) {
            std::string error;
            if (!kiosk_->OpenKiosk(flags, address, error))
                throw std::runtime_error(error);
        };
    }
    if (!extensions.hideKioskBrowser)
        extensions.hideKioskBrowser = [this] { kiosk_->hide(); };
    if (!extensions.setDriveLock)
        extensions.setDriveLock = [this](bool unlock) { drives_->SetDriveLock(unlock); };
}

} // namespace varnel::client
