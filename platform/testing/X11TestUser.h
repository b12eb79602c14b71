#pragma once
// Tests only: a person (or another program) at an X display: presses key combinations and
// clicks through XTest, and tries to take keyboard and mouse as another program would.
#include <initializer_list>
#include <string>

struct _XDisplay;

namespace varnel::testing {

class X11TestUser {
public:
    explicit X11TestUser(const std::string& display);
    ~X11TestUser();
    X11TestUser(const X11TestUser&) = delete;
    X11TestUser& operator=(const X11TestUser&) = delete;

    // Presses the keys (keysyms) in order and releases them in reverse, as a person types a
    // combination; with `pauseMs`, waits that long after each key event, as a person's hands do
    // (a window manager may only see the release of Alt that comes after its own grab).
    void press(std::initializer_list<unsigned long> keysyms, int pauseMs = 0);
    void click(int x, int y, unsigned button);
    // Whether another program could take the keyboard (or the mouse) now; it gives it back at once.
    bool canTakeKeyboard();
    bool canTakeMouse();
    // Whether `window` is what the person sees: the topmost viewable child of the root, over the
    // whole screen.
    bool seesOnTopOverTheScreen(unsigned long window);

private:
    _XDisplay* display_;
};

// Tests only: a window of an EWMH type ("_NET_WM_WINDOW_TYPE_DOCK", ...), as a panel or a file
// manager's desktop puts it on the screen, mapped at once.
class X11TypedWindow {
public:
    X11TypedWindow(const std::string& display, const char* type, int x = 0, int y = 0, int width = 1280, int height = 30);
    ~X11TypedWindow();
    X11TypedWindow(const X11TypedWindow&) = delete;
    X11TypedWindow& operator=(const X11TypedWindow&) = delete;

    bool isMapped();

private:
    _XDisplay* display_;
    unsigned long window_;
};

} // namespace varnel::testing
