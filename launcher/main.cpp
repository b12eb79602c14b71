// VarnelStart: brings the pupil PC's client files up to date from the master and starts the agent.
// When its window has closed, the launcher becomes the agent (exec): the agent keeps the
// launcher's process and environment, so the session service that started the launcher sees
// the agent end and starts it again.
#include "launcher/TMainFormDlg.h"

#include "platform/AgentRestart.h"
#include "platform/DisplayAccess.h"
#include "platform/ProcessLimits.h"
#include "platform/ProgramHome.h"
#include "platform/ProgramOptions.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void becomeTheAgent(const varnel::launcher::AgentProgram& agent)
{
    std::vector<std::string> texts;
    for (const QString& argument : agent.arguments())
        texts.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    // The agent runs in its data folder, where its program lies.
    [[maybe_unused]] const int ignored = ::chdir(QFile::encodeName(QFileInfo(agent.arguments().first()).absolutePath()).constData());
    // The file that was checked, from the descriptor it was read through. A script's interpreter
    // reads it through that descriptor (/dev/fd/N), so it stays open for a script only.
    char start[2] = {};
    if (::pread(agent.descriptor(), start, sizeof start, 0) == 2 && start[0] == '#' && start[1] == '!')
        ::fcntl(agent.descriptor(), F_SETFD, 0);
    ::fexecve(agent.descriptor(), argv.data(), environ);
    std::fprintf(stderr, "VarnelStart: cannot start %s: %s\n", argv[0], std::strerror(errno));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    // Printed without a display.
    if (varnel::ProgramOptions(argc, argv).has("--help")) {
        std::puts("VarnelStart [--home DIR]: updates the agent from the master's \"Upload\" and becomes it");
        return 0;
    }
    // The FTP account, the settings and the log: the launcher's user only (the agent keeps this).
    varnel::keepNewFilesToOwner();
    varnel::launcher::AgentProgram client;
    {
        // Without its display the launcher still starts the agent, which tells the console.
        varnel::DisplayAccess display(argc, argv);
        QApplication app(display.argc(), display.argv());
        QTranslator qtGerman;
        if (qtGerman.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(&qtGerman);

        const QString home = QFile::decodeName(varnel::programHome(argc, argv, "/var/lib/varnel/client").c_str());
        varnel::launcher::TMainFormDlg window(home);
        // Started again within its session, the agent's first window is its lock: a pupil's
        // program that kills whatever appears must not find the launcher's first.
        if (!varnel::isAgentRestart())
            window.show();
        app.exec();
        client = window.takeAgent();
    }
    if (!client.isValid())
        return 1; // no agent may be started: the log says why
    becomeTheAgent(client);
}
