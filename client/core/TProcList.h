#pragma once
// The process snapshot behind `GET_RUNNING_APPS` and `DESTROY_APPS`: the executable path of every
// process this agent may see, in process-id order, and the first process that runs a given file.
#include <string>
#include <sys/types.h>
#include <vector>

namespace varnel::client {

class TProcList {
public:
    // Fills `paths` from a new snapshot; processes whose executable cannot be read are left out.
    void Refresh();
    const std::vector<std::string>& paths() const { return paths_; }
    int count() const { return static_cast<int>(paths_.size()); }

    // The first process, in snapshot order, whose executable path equals `path` exactly; 0 when
    // none does.
    static pid_t FindProcessId(const std::string& path);

private:
    std::vector<std::string> paths_;
};

} // namespace varnel::client
