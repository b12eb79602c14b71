#pragma once
// Tests only: a program starter that records the paths it was asked to open and fails chosen ones.
#include "platform/ProgramStarter.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace varnel::testing {

class RecordingProgramStarter : public ProgramStarter {
public:
    Result open(const std::string& path) override
    {
        opened.push_back(path);
        if (failing.count(path))
            return Result::failed("cannot start " + path);
        return Result::done();
    }
    Result start(const std::string& program, const std::vector<std::string>& files) override
    {
        started.push_back({program, files});
        if (failing.count(program))
            return Result::failed("cannot start " + program);
        return Result::done();
    }

    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    std::set<std::string> failing;
};

} // namespace varnel::testing
