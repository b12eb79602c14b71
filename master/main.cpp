// VarnelMaster: the teacher's console. "--home DIR" chooses the program's folder (settings, data,
// logs); "--create-admin LOGIN" creates the administrator's account with the password read from
// standard input and ends.
#include "master/core/CreateAdminCommand.h"
#include "platform/ui/GermanTranslations.h"
#include "platform/ui/HelpTopics.h"
#include "master/ui/QtUserPrompt.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/all/MasterWindows.h"
#include "platform/DesktopHelpOpener.h"
#include "platform/InstalledFiles.h"
#include "platform/ProcessLimits.h"
#include "platform/ProgramHome.h"
#include "platform/ProgramOptions.h"
#include "platform/TerminationSignals.h"
#include "platform/UserSessionLauncher.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

namespace {

const char* const FallbackHome = "/var/lib/varnel/master";

} // namespace

int main(int argc, char** argv)
{
    const varnel::ProgramOptions options(argc, argv);
    if (options.has("--help")) {
        std::puts("VarnelMaster [--home DIR] [--create-admin LOGIN] [--paths]");
        return 0;
    }
    if (options.has("--paths")) {
        // Where the console finds what its package installed.
        std::printf("help: %s\n", varnel::InstalledFiles(varnel::VarnelPackage::Master).helpPages().c_str());
        return 0;
    }
    // Settings, database, passwords and logs: the teacher's account only, also what an older
    // version or the menu's wrapper left readable.
    varnel::keepNewFilesToOwner();
    const QString home = QString::fromStdString(varnel::programHome(argc, argv, FallbackHome).string());
    // A room of PCs holds a connection each; the usual soft limit of 1024 would lock out the rest.
    varnel::raiseOpenFileLimit();
    // The home holds the settings, the database and the logs: the teacher's account only.
    if (!varnel::makePrivateFolder(home.toStdString())) {
        std::fprintf(stderr, "VarnelMaster: cannot create the program folder %s\n", qPrintable(home));
        return 1;
    }
    varnel::keepTreeToOwner(home.toStdString());

    if (options.has("--create-admin")) {
        const auto login = options.value("--create-admin");
        QCoreApplication app(argc, argv);
        return varnel::master::runCreateAdmin(home, login ? QString::fromLocal8Bit(login->c_str()) : QString(), stdin);
    }

    // The information window's news view (Qt WebEngine) shares its OpenGL contexts with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel - Olvenza 2.0"));
    if (!varnel::loadGermanTranslations(app))
        std::fputs("VarnelMaster: Qt's German translations are missing (qt6-translations-l10n)\n", stderr);

    varnel::master::QtUserPrompt prompt;
    varnel::master::TMainFormDlg window(home, prompt);
    prompt.setParent(&window);
    // The help pages lie where the package put them and open in the desktop's browser, started as
    // every program the console opens for the teacher (with the teacher's usual file mask).
    varnel::UserSessionLauncher teacherPrograms(varnel::PupilSession::current(), {}, {}, true);
    varnel::DesktopHelpOpener help(varnel::InstalledFiles(varnel::VarnelPackage::Master).helpPages(),
        [&teacherPrograms](const std::vector<std::string>& command, std::string& error) {
            return teacherPrograms.launch(command, error);
        });
    window.setHelpOpener(varnel::helpTopicOpener(help));
    varnel::master::MasterWindows windows(window);
    QObject::connect(&window, &varnel::master::TMainFormDlg::endRequested, &app,
        [](int exitCode) { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    // Asked to stop by the system: the normal closing steps, then the end even if they refused.
    varnel::TerminationSignals termination;
    QObject::connect(&termination, &varnel::TerminationSignals::terminationRequested, &app, [&window] {
        window.close();
        QCoreApplication::exit(0);
    });
    window.show();
    return app.exec();
}
