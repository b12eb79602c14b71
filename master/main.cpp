// VarnelMaster: the teacher's console. "--home DIR" chooses the program's folder (settings, data,
// logs); "--create-admin LOGIN" creates the administrator's account with the password read from
// standard input and ends; "--version", "--help" and "--paths" print and end, without a display.
#include "master/core/ConsoleHome.h"
#include "master/core/CreateAdminCommand.h"
#include "master/core/TMainFormLogic.h"
#include "master/core/TVersion.h"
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
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const FallbackHome = "/var/lib/varnel/master";
const char* const ApplicationTitle = "Varnel - Olvenza 2.0";

// Whether a window can be shown to anyone: a display to connect to, and not Qt's display-less platforms.
bool hasScreen()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0))
        return false;
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// A start that cannot go on: the message on standard error, and in a window where there is a
// screen (a console started from the menu has no terminal). Returns the exit code.
int endStart(int argc, char** argv, const QString& message)
{
    const QString text = message + QLatin1Char('\r') + varnel::master::ProgramEndsMessage;
    std::fprintf(stderr, "VarnelMaster: %s\n", qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '))));
    if (hasScreen()) {
        QApplication app(argc, argv);
        varnel::loadGermanTranslations(app);
        QMessageBox::critical(nullptr, QString::fromLatin1(ApplicationTitle), QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const varnel::ProgramOptions options(argc, argv);
    if (options.has("--help")) {
        std::puts("VarnelMaster [--home DIR] [--create-admin LOGIN] [--paths] [--version]");
        return 0;
    }
    if (options.has("--version")) {
        QCoreApplication app(argc, argv);
        const varnel::master::TVersion version;
        std::printf("VarnelMaster %s (%s)\n", qPrintable(version.VersionText()), qPrintable(varnel::master::TVersion::ProductName));
        return 0;
    }
    if (options.has("--paths")) {
        // Where the console finds what its package installed.
        std::printf("help: %s\n", varnel::InstalledFiles(varnel::VarnelPackage::Master).helpPages().c_str());
        return 0;
    }
    const QString home = QString::fromStdString(varnel::programHome(argc, argv, FallbackHome).string());
    // A room of PCs holds a connection each; the usual soft limit of 1024 would lock out the rest.
    varnel::raiseOpenFileLimit();
    // Settings, database, passwords and logs: the teacher's own, or the teachers' group's in the
    // teacher PC's shared store; nobody else's, also what an older version left readable. One
    // console per home, the administrator's creation included: a second one would find its ports
    // taken and serve nothing, and two would change the store at once.
    varnel::master::ConsoleHome consoleHome(home);
    if (const QString problem = consoleHome.prepare(); !problem.isEmpty())
        return endStart(argc, argv, problem);

    if (options.has("--create-admin")) {
        const auto login = options.value("--create-admin");
        QCoreApplication app(argc, argv);
        return varnel::master::runCreateAdmin(home, login ? QString::fromLocal8Bit(login->c_str()) : QString(), stdin);
    }

    // The information window's news view (Qt WebEngine) shares its OpenGL contexts with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    if (!varnel::loadGermanTranslations(app))
        std::fputs("VarnelMaster: Qt's German translations are missing (qt6-translations-l10n)\n", stderr);

    varnel::master::QtUserPrompt prompt;
    varnel::master::TMainFormDlg window(home, prompt);
    prompt.setParent(&window);
    // The help pages lie where the package put them and open in the desktop's browser, started as
    // every program the console opens for the teacher (with the teacher's usual file mask); a
    // browser that cannot be found is told when the opener ends.
    varnel::UserSessionLauncher teacherPrograms{varnel::PupilSession::current(), {}, {}, true};
    varnel::DesktopHelpOpener help(varnel::InstalledFiles(varnel::VarnelPackage::Master).helpPages(),
        varnel::DesktopHelpOpener::watchedBy(teacherPrograms));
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
