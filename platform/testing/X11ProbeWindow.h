#pragma once
// Tests only: a plain X window at a fixed place (no window manager moves it) that can be
// painted in one colour and that records the clicks and key presses it receives.
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace varnel::testing {

class X11ProbeWindow {
public:
    // Plain: a window no window manager touches. Managed: a normal application window, which a
    // window manager frames, focuses and may close (it asks through WM_DELETE_WINDOW).
    enum class Kind { Plain, Managed };

    // A window on its own connection to `display`, mapped at (x, y), filled with 0xRRGGBB.
    X11ProbeWindow(const std::string& display, int x, int y, int width, int height, unsigned long rgb,
                   Kind kind = Kind::Plain);
    ~X11ProbeWindow();
    X11ProbeWindow(const X11ProbeWindow&) = delete;
    X11ProbeWindow& operator=(const X11ProbeWindow&) = delete;

    // Gives the window the keyboard focus.
    void focus();
    // Asks the window manager to make it the active window (as a task bar does) and waits until
    // it is; false when it does not become active within two seconds.
    bool activate();
    // Whether the window manager names it the active window (_NET_ACTIVE_WINDOW).
    bool isActive();

    struct Click {
        int button;
        int rootX, rootY;
    };
    // The next button press, waiting at most `timeoutMs`.
    std::optional<Click> nextClick(int timeoutMs = 2000);

    struct Point {
        int x, y;
    };
    // Where the pointer stands now, in screen coordinates.
    Point pointer();

    // The characters of the key presses received until `timeoutMs` passes without one,
    // read through the keymap with the modifiers in effect (as UTF-8); keys without a character
    // stand as their keysym name in angle brackets ("<End>"), modifier keys are left out; a window
    // manager's request to close the window stands as "<close>".
    std::string typedText(int timeoutMs = 500);

    // The keys the server holds down now (XQueryKeymap), each by the name of its first keysym
    // ("Control_L"), or its keycode where it has none.
    std::vector<std::string> keysDown();

private:
    bool waitForEvent(int timeoutMs);
    // True once the window has been exposed, false after `timeoutMs` without it.
    bool waitForExpose(int timeoutMs);
    unsigned long activeWindow();
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace varnel::testing
