#include "client/core/RunningAppsCommands.h"

#include "client/core/ClientAgent.h"
#include "client/core/TProcList.h"
#include "common/Cp1252.h"
#include "common/TreeListStream.h"

namespace varnel::client {

RunningAppsCommands::RunningAppsCommands(ClientAgent& clientAgent, std::optional<uid_t> user, QObject* parent)
    : QObject(parent), agent(clientAgent), sessionUser(user)
{
    // Checked again on the process itself when it is ended, so a process id that changed hands
    // in between is never hit.
    ender.onlyOfUser(sessionUser.value_or(0));
    CommandDispatcher& dispatcher = agent.dispatcher();
    dispatcher.registerHandler("GET_RUNNING_APPS", [this](const CommandRequest& request) { GetRunningApps(request.connection); });
    dispatcher.registerHandler("DESTROY_APPS", [this](const CommandRequest& request) { DestroyApps(request.afterFirstComma()); });
}

std::string RunningAppsCommands::runningAppsList()
{
    TreeList& tree = agent.documents().RunningTree;
    tree.clear();
    TProcList processes(sessionUser);
    processes.Refresh();
    for (const auto& path : processes.paths())
        tree.addRow(utf8ToCp1252(path));
    return TreeListStream::write(tree);
}

void RunningAppsCommands::GetRunningApps(const CommandConnection& connection)
{
    if (!kills.empty()) {
        waitingLists.push_back(connection);
        return;
    }
    connection.sendBlock(runningAppsList());
}

void RunningAppsCommands::DestroyApps(const std::string& wirePath)
{
    kills.push_back(cp1252ToUtf8(wirePath));
    if (kills.size() == 1)
        startNextKill();
}

void RunningAppsCommands::startNextKill()
{
    while (!kills.empty()) {
        const std::string path = kills.front();
        const pid_t pid = TProcList(sessionUser).FindProcessId(path);
        if (pid == 0) {
            kills.pop_front();
            emit killFinished(false);
            continue;
        }
        ender.end(pid, path, KillAfterMs, KillWaitMs, [this](bool ended) {
            kills.pop_front();
            emit killFinished(ended);
            startNextKill();
        });
        return;
    }
    // Answered as queued bodies, in the order they were asked for.
    for (const auto& connection : std::exchange(waitingLists, {}))
        agent.queue().post([this, connection] { GetRunningApps(connection); });
}

} // namespace varnel::client
