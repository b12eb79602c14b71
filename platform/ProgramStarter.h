#pragma once
// Opens a program or document the way the desktop does when it is double-clicked.
#include <string>

namespace varnel {

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts `path` without waiting for it; false with `error` set when it cannot be started.
    virtual bool open(const std::string& path, std::string& error) = 0;
};

} // namespace varnel
