#pragma once
// The process snapshot behind `GET_RUNNING_APPS` and `DESTROY_APPS`: the executable path of every
// process of the pupil's session (the session's user), in process-id order, and the first of them
// that runs a given file. The system's processes and the agent's own are never among them.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace varnel::client {

class TProcList {
public:
    // `sessionUser`: the user of the pupil's session; none (no session found) lists nothing.
    explicit TProcList(std::optional<uid_t> sessionUser) : sessionUser_(sessionUser) {}

    // Fills `paths` from a new snapshot; processes whose executable cannot be read are left out.
    void Refresh();
    const std::vector<std::string>& paths() const { return paths_; }
    int count() const { return static_cast<int>(paths_.size()); }

    // The first process of the session, in snapshot order, whose executable path equals `path`
    // exactly; 0 when none does.
    pid_t FindProcessId(const std::string& path) const;

private:
    std::optional<uid_t> sessionUser_;
    std::vector<std::string> paths_;
};

} // namespace varnel::client
