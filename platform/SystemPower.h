#pragma once
// Switching the PC off or restarting it, closing every application without asking.
#include <string>

namespace varnel {

class SystemPower {
public:
    virtual ~SystemPower() = default;
    // Asks the system to power off; false with `error` set when the request could not be made.
    virtual bool powerOff(std::string& error) = 0;
    // Asks the system to restart; false with `error` set when the request could not be made.
    virtual bool reboot(std::string& error) = 0;
};

} // namespace varnel
