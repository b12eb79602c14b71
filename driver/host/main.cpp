// PktWarden: hosts the packet filter's core on Linux. It serves the control socket
// "PktWarden" and the log event socket "PktWardenLogger", and while initialised filters every
// IPv4 packet of the PC through NFQUEUE. Stopping it removes its iptables rules.
#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"
#include "driver/host/ControlServer.h"
#include "driver/host/HostKernel.h"
#include "driver/host/LogEventServer.h"
#include "driver/host/NfqueueHook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace varnel::pktwarden;

namespace {

struct Options {
    std::string socketDir = DefaultSocketDir;
    int queueNumber = 0;
    std::string iptables = "iptables";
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
    parser.addOptions({socketDir, queue, iptables});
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
    return options;
}

// SIGTERM, SIGINT and SIGHUP end the event loop, so the rules are removed on the way out.
std::unique_ptr<QSocketNotifier> quitOnSignals(QCoreApplication& app)
{
    sigset_t stopping;
    sigemptyset(&stopping);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopping, signal);
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    const int fd = signalfd(-1, &stopping, SFD_CLOEXEC | SFD_NONBLOCK);
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &app, [&app, fd] {
        signalfd_siginfo info;
        while (read(fd, &info, sizeof info) == sizeof info) {
        }
        app.quit();
    });
    return notifier;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    auto signalNotifier = quitOnSignals(app);

    std::error_code ignored;
    std::filesystem::create_directories(options.socketDir, ignored);
    const std::string controlPath = options.socketDir + "/" + ControlSocketName;
    const std::string eventPath = options.socketDir + "/" + LogEventSocketName;

    NfqueueHook hook(IptablesRules(options.iptables, options.queueNumber), options.queueNumber);
    LogEventServer logEvent;
    HostKernel kernel(hook, logEvent);
    PktWardenDriver driver(kernel);
    hook.setDriver(&driver);
    ControlServer control(driver);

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
