#pragma once
// The session launcher on Linux. Each program runs in a grandchild of the agent, so it belongs
// to no process of the agent: the grandchild starts a session of its own, waits until it has been
// moved into a control group of its own (`scopes`, a transient systemd scope in the pupil's
// slice), takes the pupil's user, groups, home folder, environment and file mode mask (never the
// agent's own narrow one), and only then runs the
// program. Where the move fails (no systemd) the program still runs, as the pupil. A session of
// root (an agent started by hand as root) starts nothing unless `mayRunAsRoot` says so (tests):
// what the pupil can start never runs as root.
#include "platform/PupilSession.h"
#include "platform/SessionLauncher.h"

#include <functional>
#include <sys/types.h>

namespace varnel {

class UserSessionLauncher : public SessionLauncher {
public:
    // Moves process `pid` (of user `owner`) into a control group of its own; false with `error`
    // set when it cannot.
    using ScopeMaker = std::function<bool(pid_t pid, uid_t owner, std::string& error)>;
    using Log = std::function<void(const std::string&)>;

    explicit UserSessionLauncher(PupilSession session, ScopeMaker scopes = {}, Log log = {}, bool mayRunAsRoot = false)
        : session_(std::move(session)), scopes_(std::move(scopes)), log_(std::move(log)), mayRunAsRoot_(mayRunAsRoot)
    {
    }

    bool launch(const std::vector<std::string>& command, std::string& error) override;
    // The program runs below a watcher of the pupil's own (in the same scope, as the same user)
    // that waits for it and writes its exit code into a pipe this process reads when it is ready.
    bool launchWatched(const std::vector<std::string>& command, std::string& error, Ended ended) override;

    const PupilSession& session() const { return session_; }

    // `program` as the pupil's PATH finds it (a name without '/'), or itself; empty when no
    // executable file of that name exists.
    std::string resolveProgram(const std::string& program) const;

private:
    bool launchProcess(const std::vector<std::string>& command, std::string& error, Ended ended);

    PupilSession session_;
    ScopeMaker scopes_;
    Log log_;
    bool mayRunAsRoot_;
};

} // namespace varnel
