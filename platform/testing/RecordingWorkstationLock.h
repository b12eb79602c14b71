#pragma once
// Tests only: a workstation lock that records every call ("noAltTab=1", "RestoreAll") and can be
// told to fail chosen switches.
#include "platform/WorkstationLock.h"

#include <bitset>
#include <set>
#include <string>
#include <vector>

namespace varnel::testing {

class RecordingWorkstationLock : public WorkstationLock {
public:
    Result setSwitch(LockSwitch which, bool on) override
    {
        calls.push_back(std::string(lockSwitchName(which)) + (on ? "=1" : "=0"));
        if (failing.count(which))
            return Result::failed(std::string(lockSwitchName(which)) + (on ? " not set" : " not cleared"));
        state[static_cast<std::size_t>(which)] = on;
        return Result::done();
    }
    bool isOn(LockSwitch which) const override { return state[static_cast<std::size_t>(which)]; }
    void restoreAll() override
    {
        calls.push_back("RestoreAll");
        state.reset();
    }

    std::vector<std::string> calls;
    std::set<LockSwitch> failing;
    std::bitset<LockSwitchCount> state;
};

} // namespace varnel::testing
