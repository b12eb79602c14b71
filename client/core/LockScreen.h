#pragma once
// The lock screen as the profile application drives it: shown with the teacher's text over the
// whole screen, holding keyboard and mouse, and hidden again.
#include <QString>

namespace varnel::client {

class LockScreen {
public:
    virtual ~LockScreen() = default;
    virtual void showLock(const QString& text) = 0;
    virtual void hideLock() = 0;
};

} // namespace varnel::client
