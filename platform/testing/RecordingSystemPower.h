#pragma once
// Tests only: records power-off and restart requests instead of switching anything off.
#include "platform/SystemPower.h"

#include <QTimer>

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
        if (!rebootFailsLater.empty() && lateFailure)
            QTimer::singleShot(0, [handler = lateFailure, reason = rebootFailsLater] { handler(reason); });
        return rebootFailure.empty() ? Result::done() : Result::failed(rebootFailure);
    }

    void setLateFailureHandler(std::function<void(const std::string&)> handler) override
    {
        lateFailure = std::move(handler);
    }

    int powerOffs = 0;
    int reboots = 0;
    // When set, every restart request fails with this reason; or is taken and fails a moment later.
    std::string rebootFailure;
    std::string rebootFailsLater;
    std::function<void(const std::string&)> lateFailure;
};

} // namespace varnel::testing
