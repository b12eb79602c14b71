// VNFireWallService: the pupil PC's firewall service. Reads "VarnelClient.ini" from its
// program folder (--home DIR, else VARNEL_HOME, else the executable's folder when writable,
// else /var/lib/varnel/client), listens on the firewall port on loopback and switches the
// packet filter PktWarden through its control socket (--pktwarden-socket-dir DIR).
#include "common/PktWardenControl.h"
#include "firewall-service/TVarnelFirewallService.h"
#include "platform/ProcessLimits.h"
#include "platform/ProgramHome.h"
#include "platform/ProgramOptions.h"
#include "platform/PktWardenFirewall.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

using namespace varnel;
using namespace varnel::firewall;

namespace {

void writeLog(const std::string& line) { std::fprintf(stderr, "VNFireWallService: %s\n", line.c_str()); }

} // namespace

int main(int argc, char* argv[])
{
    keepNewFilesToOwner(); // the policy file, in the agent's data folder
    QCoreApplication app(argc, argv);
    TerminationSignals termination; // SIGTERM (systemctl stop), SIGINT, SIGHUP: close as usual
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);
    const auto home = programHome(argc, argv, "/var/lib/varnel/client");
    const ProgramOptions options(argc, argv);
    PktWardenFirewall firewall(options.value("--pktwarden-socket-dir").value_or(pktwarden::DefaultSocketDir));
    TVarnelFirewallService service(home, firewall, writeLog);

    std::string error;
    if (!service.start(error)) {
        // Running deaf would leave the client's lock commands unheard: let systemd see it.
        writeLog(error);
        return 1;
    }
    writeLog("listening on port " + std::to_string(service.port()) + " (loopback), home " + home.string());
    const int result = app.exec();
    service.stop();
    return result;
}
