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
    // A window on its own connection to `display`, mapped at (x, y), filled with 0xRRGGBB.
    X11ProbeWindow(const std::string& display, int x, int y, int width, int height, unsigned long rgb);
    ~X11ProbeWindow();
    X11ProbeWindow(const X11ProbeWindow&) = delete;
    X11ProbeWindow& operator=(const X11ProbeWindow&) = delete;

    // Gives the window the keyboard focus.
    void focus();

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
    // stand as their keysym name in angle brackets ("<End>"), modifier keys are left out.
    std::string typedText(int timeoutMs = 500);

    // The keys the server holds down now (XQueryKeymap), each by the name of its first keysym
    // ("Control_L"), or its keycode where it has none.
    std::vector<std::string> keysDown();

private:
    bool waitForEvent(int timeoutMs);
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace varnel::testing
