// VarnelClient: the pupil PC's agent. "--home DIR" chooses the program's folder (its INI files,
// its debug log and, unless "VarnelClient.ini" says otherwise, its data folder).
#include "client/core/ClientAgent.h"
#include "client/core/RunningAppsCommands.h"
#include "client/core/ScreenCommands.h"
#include "client/core/SingleInstanceGuard.h"
#include "client/core/TMainObject.h"
#include "client/core/TReadRegisterLogic.h"
#include "client/ui/LessonServices.h"
#include "client/ui/ProfileServices.h"
#include "client/ui/RegistrationServices.h"
#include "client/ui/TReadRegisterDlg.h"
#include "client/ui/TReceiveMessageDlg.h"
#include "client/ui/TMainFormDlg.h"
#include "platform/AgentRestart.h"
#include "platform/DesktopHelpOpener.h"
#include "platform/DisplayAccess.h"
#include "platform/GioDocumentOpener.h"
#include "platform/InstalledFiles.h"
#include "platform/ClientTrustedTree.h"
#include "platform/ProcessLimits.h"
#include "platform/ProgramHome.h"
#include "platform/ProgramOptions.h"
#include "platform/TerminationSignals.h"
#include "platform/VersionStamp.h"
#include "platform/ui/GermanTranslations.h"
#include "platform/ui/HelpTopics.h"

#include "VarnelVersion.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

const char* const FallbackHome = "/var/lib/varnel/client";
// Read from the program's file by the launcher, which starts the newer of two signed agents.
constexpr char VersionStamp[] = VARNEL_VERSION_STAMP(VARNEL_VERSION);

} // namespace

int main(int argc, char** argv)
{
    const varnel::ProgramOptions options(argc, argv);
    if (options.has("--help")) {
        std::puts("VarnelClient [--home DIR] [--version] [--paths]");
        return 0;
    }
    if (options.has("--paths")) {
        // Where this copy of the agent finds what its package installed.
        const varnel::InstalledFiles installed(varnel::VarnelPackage::Client);
        std::printf("kiosk: %s\nhelp: %s\n", installed.program("VarnelKiosk").c_str(), installed.helpPages().c_str());
        return 0;
    }
    if (options.has("--version")) {
        std::puts(VersionStamp);
        return 0;
    }
    // Settings, secrets, restrictions and logs: nobody but the agent's user reads them, also
    // what an older version left readable.
    varnel::keepNewFilesToOwner();
    const QString home = QString::fromStdString(varnel::programHome(argc, argv, FallbackHome).string());
    if (!QDir().mkpath(home)) {
        std::fprintf(stderr, "VarnelClient: cannot create the program folder %s\n", qPrintable(home));
        return 1;
    }
    varnel::keepClientTreeToOwner(QFile::encodeName(home).toStdString());

    // Without its display the agent still signs in, so the console learns the PC cannot be locked.
    varnel::DisplayAccess display(argc, argv);
    QApplication app(display.argc(), display.argv());
    QApplication::setApplicationName(QStringLiteral("Varnel Rechtemanagement - Client"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (!varnel::loadGermanTranslations(app))
        std::fputs("VarnelClient: Qt's German translations are missing (qt6-translations-l10n)\n", stderr);

    // One agent per program folder: a second start hands over its command line and ends.
    varnel::client::SingleInstanceGuard guard(home);
    if (!guard.claim()) {
        guard.notifyRunningInstance(QApplication::arguments(), [] { QCoreApplication::exit(0); });
        return app.exec();
    }

    varnel::client::TMainObject settings(home);
    varnel::client::ClientAgent agent(settings);
    agent.pcWarnings().set(varnel::PcWarning::NoDisplay, !display.onDisplay());
    agent.pcWarnings().set(varnel::PcWarning::SessionEnded, varnel::followsEndedSession());
    varnel::client::ProfileServices profiles(agent);
    varnel::client::RegistrationServices registration(agent);
    // Screenshots, remote input, VNC values and the teacher's messages.
    varnel::client::ScreenCommands::Devices devices;
    devices.applyVnc = [&registration](const varnel::client::VncServerSettings::Values& values) {
        registration.applyVncSettings(values);
    };
    varnel::client::ScreenCommands screens(agent, std::move(devices));
    varnel::client::TReceiveMessageDlg messageWindow;
    screens.setMessagePresenter([&messageWindow](const varnel::client::TeacherMessage& message) { messageWindow.showMessage(message); });
    // The running programs for the teacher, and the shortcut scan with its dialog.
    const std::optional<varnel::PupilSession> pupil = profiles.pupilSession();
    varnel::client::RunningAppsCommands runningApps(agent, pupil ? std::optional<uid_t>(pupil->uid) : std::nullopt);
    varnel::client::TReadRegisterLogic shortcutScan(agent, {});
    varnel::client::TReadRegisterDlg scanWindow(shortcutScan);
    // The lesson task; its documents open as the pupil, in the desktop's default application
    // (without a pupil's session the session launcher refuses every start).
    varnel::GioDocumentOpener documents(profiles.pupilPrograms(), profiles.pupilSession().value_or(varnel::PupilSession{}));
    varnel::client::LessonServices lessons(agent, profiles, documents);
    varnel::client::TMainFormDlg window(agent);
    // The help pages lie where the package put them and open in the desktop's browser. The pupil
    // can reach "Hilfe", so the browser runs as the pupil, never with the agent's rights.
    varnel::DesktopHelpOpener help(varnel::InstalledFiles(varnel::VarnelPackage::Client).helpPages(),
        [&profiles](const std::vector<std::string>& command, std::string& error, varnel::SessionLauncher::Ended ended) {
            return profiles.pupilPrograms().launchWatched(command, error, std::move(ended));
        });
    window.setHelpOpener(varnel::helpTopicOpener(help));
    registration.connectOptions().setHelpOpener(varnel::helpTopicOpener(help));
    window.tray().setNotice(profiles.lockNotice()); // a Wayland session cannot be locked
    QObject::connect(&guard, &varnel::client::SingleInstanceGuard::secondStart, &window, &varnel::client::TMainFormDlg::bringToFront);
    QObject::connect(&window, &varnel::client::TMainFormDlg::finished, &app, [&guard] {
        guard.release();
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
    // Asked to stop by the system (the pupil's session ended, the PC shuts down): sign out from the
    // master, the normal closing steps, then the end even if they refused.
    varnel::TerminationSignals termination;
    QObject::connect(&termination, &varnel::TerminationSignals::terminationRequested, &app, [&agent, &window] {
        agent.leave();
        window.close();
        QCoreApplication::exit(0);
    });
    // Started again within its session (killed, perhaps by a pupil's program that waits for its
    // windows): no settings window; it signs in before its lock shows.
    if (varnel::isAgentRestart())
        agent.firstActivation();
    else
        window.show();
    return app.exec();
}
