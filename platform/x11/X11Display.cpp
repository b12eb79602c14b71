#include "platform/x11/X11Display.h"

#include <mutex>
#include <stdexcept>

#include <X11/Xlib.h>

namespace varnel {

X11Display::X11Display(const std::string& name)
{
    display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display_)
        throw std::runtime_error("cannot open X display " + (name.empty() ? std::string("$DISPLAY") : name));
}

X11Display::~X11Display()
{
    XCloseDisplay(display_);
}

namespace {
std::mutex trapLock;
int trappedErrors = 0;

int countError(Display*, XErrorEvent*)
{
    ++trappedErrors;
    return 0;
}
} // namespace

struct X11ErrorTrap::State {
    std::unique_lock<std::mutex> lock{trapLock};
    XErrorHandler previous = nullptr;
};

X11ErrorTrap::X11ErrorTrap(_XDisplay* display) : display_(display), state_(std::make_unique<State>())
{
    XSync(display_, False); // errors of earlier requests are not ours
    trappedErrors = 0;
    state_->previous = XSetErrorHandler(countError);
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(display_, False);
    XSetErrorHandler(state_->previous);
}

bool X11ErrorTrap::failed()
{
    XSync(display_, False);
    return trappedErrors != 0;
}

} // namespace varnel
