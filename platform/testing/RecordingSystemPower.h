#pragma once
// Tests only: records power-off and restart requests instead of switching anything off.
#include "platform/SystemPower.h"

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
        return Result::done();
    }

    int powerOffs = 0;
    int reboots = 0;
};

} // namespace varnel::testing
