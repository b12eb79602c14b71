#pragma once
// `GET_RUNNING_APPS` and `DESTROY_APPS` on the pupil PC, over the processes of the pupil's session
// (its user's; never the system's, such as the firewall service, nor the agent's own). The list is
// a `RunningAppsList` block on the command's own connection. A kill ends the first process running exactly the given file
// (SIGTERM, SIGKILL after 3 s, given up after 5 s), one kill after the other, without holding up
// the work queue; a list asked
// for while a kill is under way is answered once the kill is over, so the master's refresh after
// its kill shows the state after it.
#include "client/core/CommandDispatcher.h"
#include "platform/ProcessTable.h"

#include <QObject>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace varnel::client {

class ClientAgent;

class RunningAppsCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int KillAfterMs = 3000;
    static constexpr int KillWaitMs = 5000;

    // `sessionUser`: the user of the pupil's session; none lists and ends nothing.
    RunningAppsCommands(ClientAgent& agent, std::optional<uid_t> sessionUser, QObject* parent = nullptr);

    // The `RunningAppsList` of the processes running now.
    std::string runningAppsList();

signals:
    // A `DESTROY_APPS` is done; `ended` tells whether a process has gone.
    void killFinished(bool ended);

private:
    void GetRunningApps(const CommandConnection& connection);
    void DestroyApps(const std::string& wirePath);
    void startNextKill();

    ClientAgent& agent;
    std::optional<uid_t> sessionUser;
    ProcessEnder ender;
    std::deque<std::string> kills; // paths; the front one is being ended
    std::vector<CommandConnection> waitingLists;
};

} // namespace varnel::client
