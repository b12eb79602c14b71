#pragma once
// Opens a program or document the way the desktop does when it is double-clicked.
#include "platform/Result.h"

#include <string>
#include <vector>

namespace varnel {

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts `path` without waiting for it; fails with the reason when it cannot be started.
    virtual Result open(const std::string& path) = 0;
    // Starts the program `program` (an executable or a desktop entry) with `files` to open,
    // without waiting for it; fails with the reason when it cannot be started.
    virtual Result start(const std::string& program, const std::vector<std::string>& files) = 0;
};

} // namespace varnel
