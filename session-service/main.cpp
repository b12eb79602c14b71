// VarnelSessionService: runs the pupil PC's agent in the pupil's desktop session. As a root
// service it watches logind for the X11 sessions of its seat (--seat, default seat0) and, for
// each, starts the launcher (--launcher, default VarnelStart beside this program) with its folder
// (--home, default /var/lib/varnel/client) on the session's display; see SessionAgents.
#include "platform/ProgramHome.h"
#include "platform/ProgramOptions.h"
#include "platform/TerminationSignals.h"
#include "session-service/LogindSeat.h"
#include "session-service/SessionAgents.h"
#include "session-service/SessionEnvironment.h"
#include "session-service/StoredLock.h"

#include <QCoreApplication>

#include <cstdio>

using namespace varnel;
using namespace varnel::session;

namespace {

void writeLog(const QString& line) { std::fprintf(stderr, "VarnelSessionService: %s\n", qPrintable(line)); }

QString option(const ProgramOptions& options, const char* name, const QString& fallback)
{
    const auto value = options.value(name);
    return value ? QString::fromStdString(*value) : fallback;
}

} // namespace

int main(int argc, char* argv[])
{
    const ProgramOptions options(argc, argv);
    if (options.has("--help")) {
        std::puts("VarnelSessionService [--seat SEAT] [--launcher PROGRAM] [--home DIR] [--run-dir DIR]");
        return 0;
    }
    QCoreApplication app(argc, argv);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    SessionAgents::Options agentOptions;
    agentOptions.launcher = option(options, "--launcher",
                                   QString::fromStdString((executableFolder() / "VarnelStart").string()));
    agentOptions.home = option(options, "--home", QStringLiteral("/var/lib/varnel/client"));
    if (const auto delay = options.value("--restart-delay-ms"))
        agentOptions.restartDelayMs = std::max(100, std::atoi(delay->c_str()));
    if (const auto steady = options.value("--steady-run-ms"))
        agentOptions.steadyRunMs = std::max(100, std::atoi(steady->c_str()));
    if (const auto window = options.value("--locked-deaths-window-ms"))
        agentOptions.lockedDeathsWindowMs = std::max(100, std::atoi(window->c_str()));
    const SessionEnvironment environment(option(options, "--run-dir", QStringLiteral("/run/varnel/sessions")).toStdString(),
                                         writeLog);
    LogindSeat seat(option(options, "--seat", QStringLiteral("seat0")));
    const std::filesystem::path agentHome = agentOptions.home.toStdString();
    SessionAgents agents(agentOptions, environment,
                         {[&seat](const SeatSession& session) { return seat.session(session.objectPath); },
                          [agentHome] { return storedProfileLocksThePc(agentHome); },
                          [&seat](const SeatSession& session) { seat.activate(session); },
                          [&seat](const SeatSession& session, std::function<void(bool)> done) {
                              seat.terminate(session, std::move(done));
                          }},
                         writeLog);
    QObject::connect(&seat, &LogindSeat::sessionStarted, &agents, &SessionAgents::sessionStarted);
    QObject::connect(&seat, &LogindSeat::sessionEnded, &agents, &SessionAgents::sessionEnded);
    QObject::connect(&seat, &LogindSeat::sessionActivated, &agents, &SessionAgents::sessionActivated);
    QObject::connect(&seat, &LogindSeat::otherSessionActivated, &agents, &SessionAgents::otherSessionActivated);
    QObject::connect(&seat, &LogindSeat::failed, &app, writeLog);

    QString error;
    if (!seat.start(error)) {
        // Without logind nobody is told of sessions. One line says what is missing; the unit tries
        // a few more starts (logind may still be on its way) and then gives up.
        writeLog(QStringLiteral("cannot watch the pupils' sessions: %1. The agent needs systemd with systemd-logind "
                                "and the system bus; no agent is started.")
                     .arg(error));
        return 1;
    }
    writeLog(QStringLiteral("watching the sessions of %1; launcher %2 --home %3")
                 .arg(option(options, "--seat", QStringLiteral("seat0")), agentOptions.launcher, agentOptions.home));
    const int result = app.exec();
    agents.stopAll();
    return result;
}
