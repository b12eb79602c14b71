// VarnelKiosk: the pupil PC's kiosk browser. The agent starts it as the pupil, in the pupil's
// session, with "--agent SOCKET", and commands it from then on; it ends with the agent.
#include "client/kiosk/AgentLink.h"
#include "client/kiosk/TBrowserDlg.h"
#include "platform/ProgramOptions.h"
#include "platform/ui/GermanTranslations.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    const varnel::ProgramOptions options(argc, argv);
    const std::string socketPath = options.value("--agent").value_or(std::string());
    if (options.has("--help") || socketPath.empty()) {
        std::puts("VarnelKiosk --agent SOCKET   (started by VarnelClient)");
        return options.has("--help") ? 0 : 2;
    }
    // The pupil's web pages run in the web engine's sandbox, which does not work for root; and
    // what the pupil drives never runs as root.
    if (::geteuid() == 0) {
        std::fputs("VarnelKiosk: not started as root\n", stderr);
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel Webbrowser"));
    QApplication::setQuitOnLastWindowClosed(false);
    varnel::loadGermanTranslations(app);

    varnel::client::TBrowserDlg browser;
    varnel::client::AgentLink agent;
    QObject::connect(&agent, &varnel::client::AgentLink::commandReceived, &browser,
                     [&browser](const varnel::client::KioskCommand& command) {
                         if (command.kind == varnel::client::KioskCommand::Kind::Open)
                             browser.OpenKiosk(command.flags, command.address);
                         else
                             browser.hide();
                     });
    QObject::connect(&agent, &varnel::client::AgentLink::agentGone, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    QString error;
    if (!agent.connectTo(QString::fromStdString(socketPath), error)) {
        std::fprintf(stderr, "VarnelKiosk: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
