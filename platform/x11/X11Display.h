#pragma once
// One Xlib connection, owned. Xlib connections are not shared between threads here: each
// user (the capture worker, the input synthesizer) opens its own.
#include <memory>
#include <string>

struct _XDisplay;

namespace varnel {

class X11Display {
public:
    // Opens the named display (empty: $DISPLAY). Throws std::runtime_error when that fails.
    explicit X11Display(const std::string& name = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    _XDisplay* get() const { return display_; }

private:
    _XDisplay* display_ = nullptr;
};

// Catches the X errors of the requests made while it lives (Xlib's default handler would end
// the program). Handlers are process-wide, so traps are serialised by a lock.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to process every request so far; true when any of them failed.
    bool failed();

private:
    _XDisplay* display_;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace varnel
