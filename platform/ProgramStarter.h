#pragma once
// Opens a program or document the way the desktop does when it is double-clicked.
#include "platform/Result.h"

#include <string>

namespace varnel {

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts `path` without waiting for it; fails with the reason when it cannot be started.
    virtual Result open(const std::string& path) = 0;
};

} // namespace varnel
