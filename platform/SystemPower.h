#pragma once
// Switching the PC off or restarting it, closing every application without asking.
#include "platform/Result.h"

namespace varnel {

class SystemPower {
public:
    virtual ~SystemPower() = default;
    // Asks the system to power off; fails with the reason when the request could not be made.
    virtual Result powerOff() = 0;
    // Asks the system to restart; fails with the reason when the request could not be made.
    virtual Result reboot() = 0;
};

} // namespace varnel
