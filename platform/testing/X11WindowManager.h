#pragma once
// Tests only: a real window manager (openbox or xfwm4) on a display, as a pupil's desktop runs
// one: it decorates and places windows, moves the focus, and grabs key combinations of its own.
#include <string>
#include <sys/types.h>

namespace varnel::testing {

class X11WindowManager {
public:
    // Starts `program` ("openbox" or "xfwm4") on `display` with a home folder of its own, so no
    // user's settings apply, and waits until it manages the display and holds Alt+Tab.
    // Throws std::runtime_error when it does not come up within 20 seconds.
    X11WindowManager(const std::string& display, const std::string& program);
    // Ends the manager and whatever it started (its own process group).
    ~X11WindowManager();
    X11WindowManager(const X11WindowManager&) = delete;
    X11WindowManager& operator=(const X11WindowManager&) = delete;

    // Whether another client holds the key combination (keysym with a modifier mask) on the root
    // window, so that a grab of it fails.
    static bool combinationTaken(const std::string& display, unsigned long keysym, unsigned modifiers);

private:
    void stop();
    pid_t pid_ = -1;
    std::string home_;
};

} // namespace varnel::testing
