#pragma once
// Runs an outside program (iptables) to its end, without a shell.
#include <string>
#include <vector>

namespace varnel::pktwarden {

class CommandRunner {
public:
    // The program's exit code; -1 when it could not be started or did not exit normally.
    // `quiet` sends its output to /dev/null.
    static int run(const std::vector<std::string>& argv, bool quiet = false);
};

} // namespace varnel::pktwarden
