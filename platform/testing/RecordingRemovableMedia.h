#pragma once
// Tests only: a PC with the drives a test gives it, recording every request made of them.
#include "platform/RemovableMedia.h"

#include <string>
#include <vector>

namespace varnel::testing {

class RecordingRemovableMedia : public RemovableMedia {
public:
    Result drives(std::vector<Drive>& found) override
    {
        if (failListing)
            return Result::failed("no drives");
        found = present;
        return Result::done();
    }

    Result setDoorLocked(const std::string& drive, bool locked) override
    {
        requests.push_back((locked ? "lock " : "unlock ") + drive);
        return Result::done();
    }

    Result eject(const std::string& drive) override
    {
        requests.push_back("eject " + drive);
        return Result::done();
    }

    Result setMountsRefused(bool refused) override
    {
        requests.push_back(refused ? "refuse mounts" : "allow mounts");
        return Result::done();
    }

    std::vector<Drive> present;
    bool failListing = false;
    std::vector<std::string> requests;
};

} // namespace varnel::testing
