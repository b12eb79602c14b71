#pragma once
// Tests only: records power-off and restart requests instead of switching anything off.
#include "platform/SystemPower.h"

namespace varnel::testing {

class RecordingSystemPower : public SystemPower {
public:
    bool powerOff(std::string&) override
    {
        ++powerOffs;
        return true;
    }

    bool reboot(std::string&) override
    {
        ++reboots;
        return true;
    }

    int powerOffs = 0;
    int reboots = 0;
};

} // namespace varnel::testing
