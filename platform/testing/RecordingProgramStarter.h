#pragma once
// Tests only: a program starter that records the paths it was asked to open and fails chosen ones.
#include "platform/ProgramStarter.h"

#include <set>
#include <string>
#include <vector>

namespace varnel::testing {

class RecordingProgramStarter : public ProgramStarter {
public:
    bool open(const std::string& path, std::string& error) override
    {
        opened.push_back(path);
        if (failing.count(path)) {
            error = "cannot start " + path;
            return false;
        }
        return true;
    }

    std::vector<std::string> opened;
    std::set<std::string> failing;
};

} // namespace varnel::testing
