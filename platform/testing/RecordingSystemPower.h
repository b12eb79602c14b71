#pragma once
// Tests only: records power-off and restart requests instead of switching anything off.
#include "platform/SystemPower.h"

#include <string>

namespace varnel::testing {

class RecordingSystemPower : public SystemPower {
public:
    Result powerOff() override
    {
        ++powerOffs;
        return Result::done();
    }

    Result reboot() override
    {
        ++reboots;
        return rebootFailure.empty() ? Result::done() : Result::failed(rebootFailure);
    }

    int powerOffs = 0;
    int reboots = 0;
    // When set, every restart request fails with this reason.
    std::string rebootFailure;
};

} // namespace varnel::testing
