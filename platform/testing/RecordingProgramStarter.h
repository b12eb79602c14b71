#pragma once
// Tests only: a program starter that records the paths it was asked to open and fails chosen ones,
// at once (`failing`) or, like an opener that finds no application, later from the event loop
// (`failingLate`).
#include "platform/ProgramStarter.h"

#include <QTimer>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace varnel::testing {

class RecordingProgramStarter : public ProgramStarter {
public:
    Result open(const std::string& path, LateFailure lateFailure = {}) override
    {
        opened.push_back(path);
        return outcome(path, std::move(lateFailure));
    }
    Result start(const std::string& program, const std::vector<std::string>& files, LateFailure lateFailure = {}) override
    {
        started.push_back({program, files});
        return outcome(program, std::move(lateFailure));
    }

    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    std::set<std::string> failing;
    std::set<std::string> failingLate;

private:
    Result outcome(const std::string& path, LateFailure lateFailure)
    {
        if (failing.count(path))
            return Result::failed("cannot start " + path);
        if (failingLate.count(path) && lateFailure)
            QTimer::singleShot(0, [path, lateFailure] { lateFailure("no application opens " + path); });
        return Result::done();
    }
};

} // namespace varnel::testing
