#pragma once
// Switching the PC off or restarting it, closing every application without asking.
#include "platform/Result.h"

#include <functional>
#include <string>

namespace varnel {

class SystemPower {
public:
    virtual ~SystemPower() = default;
    // Asks the system to power off; fails with the reason when the request could not be made.
    virtual Result powerOff() = 0;
    // Asks the system to restart; fails with the reason when the request could not be made.
    virtual Result reboot() = 0;
    // Where the system answers later (logind answers on the bus), `handler` is called with the
    // reason when a request that was taken failed after all. Without a later answer: never.
    virtual void setLateFailureHandler(std::function<void(const std::string& reason)> handler) { (void)handler; }
};

} // namespace varnel
