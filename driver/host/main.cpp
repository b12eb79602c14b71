// PktWarden: hosts the packet filter's core on Linux. It serves the control socket
// "PktWarden" and the log event socket "PktWardenLogger", and while initialised filters the IPv4
// and IPv6 packets of the PC through NFQUEUE. Stopping it removes its iptables rules; what it had
// in force is kept in "PktWarden.state" beside the sockets and put in force again at its next
// start, so a filter that ended for whatever reason comes back with the lock it had.
#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"
#include "driver/host/ControlServer.h"
#include "driver/host/DriverStateFile.h"
#include "driver/host/HostKernel.h"
#include "driver/host/LogEventServer.h"
#include "driver/host/NfqueueHook.h"
#include "platform/ProcessLimits.h"
#include "platform/TerminationSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace varnel;
using namespace varnel::pktwarden;

namespace {

struct Options {
    std::string socketDir = DefaultSocketDir;
    int queueNumber = 0;
    std::string iptables = "iptables";
    std::string ip6tables = "ip6tables";
};

Options parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("PktWarden packet filter");
    parser.addHelpOption();
    const QCommandLineOption socketDir("socket-dir", "Folder of the control and log event sockets.", "DIR",
                                       DefaultSocketDir);
    const QCommandLineOption queue("queue-num", "NFQUEUE number the packets are queued to.", "N", "0");
    const QCommandLineOption iptables("iptables", "The iptables program.", "PATH", "iptables");
    const QCommandLineOption ip6tables("ip6tables", "The ip6tables program.", "PATH", "ip6tables");
    parser.addOptions({socketDir, queue, iptables, ip6tables});
    parser.process(app);
    Options options;
    options.socketDir = parser.value(socketDir).toStdString();
    bool numeric = false;
    options.queueNumber = parser.value(queue).toInt(&numeric);
    if (!numeric || options.queueNumber < 0 || options.queueNumber > 65535) {
        std::fprintf(stderr, "PktWarden: --queue-num must be 0..65535\n");
        std::exit(2);
    }
    options.iptables = parser.value(iptables).toStdString();
    options.ip6tables = parser.value(ip6tables).toStdString();
    return options;
}

} // namespace

int main(int argc, char* argv[])
{
    keepNewFilesToOwner(); // its sockets' folder and what it writes: root's only
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    TerminationSignals termination; // SIGTERM (systemctl stop), SIGINT, SIGHUP: close as usual
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    std::error_code ignored;
    std::filesystem::create_directories(options.socketDir, ignored);
    const std::string controlPath = options.socketDir + "/" + ControlSocketName;
    const std::string eventPath = options.socketDir + "/" + LogEventSocketName;

    NfqueueHook hook(IptablesRules(options.iptables, options.ip6tables, options.queueNumber), options.queueNumber);
    LogEventServer logEvent;
    HostKernel kernel(hook, logEvent);
    PktWardenDriver driver(kernel);
    hook.setDriver(&driver);
    DriverStateFile stateFile(options.socketDir + "/" + DriverStateFile::FileName);
    std::string report;
    stateFile.restore(driver, report);
    if (!report.empty())
        std::fprintf(stderr, "PktWarden: put back what was in force when it ended:\n%s", report.c_str());
    ControlServer control(driver);
    control.setServedHandler([&driver, &stateFile] {
        std::string error;
        if (!stateFile.save(driver.state(), error))
            std::fprintf(stderr, "PktWarden: cannot keep the state in force: %s\n", error.c_str());
    });

    std::string error;
    if (!logEvent.listen(eventPath, error) || !control.listen(controlPath, error)) {
        std::fprintf(stderr, "PktWarden: cannot listen: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "PktWarden: control socket %s, queue %d\n", controlPath.c_str(), options.queueNumber);

    const int result = app.exec();
    driver.unload();
    unlink(controlPath.c_str());
    unlink(eventPath.c_str());
    return result;
}
