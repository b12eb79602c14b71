#pragma once
// Tests only: a session launcher that records the commands it was asked to run and fails chosen
// programs.
#include "platform/SessionLauncher.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace varnel::testing {

class RecordingSessionLauncher : public SessionLauncher {
public:
    bool launch(const std::vector<std::string>& command, std::string& error) override
    {
        launched.push_back(command);
        if (!command.empty() && failing.count(command.front())) {
            error = "cannot start " + command.front();
            return false;
        }
        return true;
    }

    bool launchWatched(const std::vector<std::string>& command, std::string& error, Ended ended) override
    {
        if (!launch(command, error))
            return false;
        const auto code = exitCodes.find(command.front());
        if (code != exitCodes.end())
            ended(code->second);
        return true;
    }

    std::vector<std::vector<std::string>> launched;
    // The exit code a watched program ends with, told at once.
    std::map<std::string, int> exitCodes;
    std::set<std::string> failing;
};

} // namespace varnel::testing
