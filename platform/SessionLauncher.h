#pragma once
// Runs a program for the pupil: as the user of the pupil's session, with that user's environment,
// in a process of its own outside the agent's control group. Every program the agent opens for
// the pupil goes through here, so nothing the pupil can drive runs with the agent's rights.
#include <functional>
#include <string>
#include <vector>

namespace varnel {

class SessionLauncher {
public:
    virtual ~SessionLauncher() = default;
    // Starts `command` (the program, a path or a name looked up in the pupil's PATH, and its
    // arguments; no shell) without waiting for it to end. False with `error` set when it could
    // not be started.
    virtual bool launch(const std::vector<std::string>& command, std::string& error) = 0;

    // Told how a watched program ended: its exit code, -1 when a signal ended it or its end could
    // not be learnt.
    using Ended = std::function<void(int exitCode)>;
    // As `launch`, and `ended` is called from the calling thread's event loop once the program has
    // ended. Meant for short-lived openers (gio), whose exit code says whether they found and
    // started an application; nothing ever waits for it. A launcher that cannot watch never calls it.
    virtual bool launchWatched(const std::vector<std::string>& command, std::string& error, Ended ended)
    {
        (void)ended;
        return launch(command, error);
    }
};

} // namespace varnel
