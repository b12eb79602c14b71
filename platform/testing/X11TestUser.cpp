#include "platform/testing/X11TestUser.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace varnel::testing {

namespace {
Display* open(const std::string& name)
{
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        throw std::runtime_error("cannot open display " + name);
    return display;
}
} // namespace

X11TestUser::X11TestUser(const std::string& display) : display_(open(display)) {}

X11TestUser::~X11TestUser()
{
    XCloseDisplay(display_);
}

void X11TestUser::press(std::initializer_list<unsigned long> keysyms, int pauseMs)
{
    const auto send = [&](unsigned long key, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down ? True : False, CurrentTime);
        if (pauseMs > 0) {
            XSync(display_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    };
    for (unsigned long key : keysyms)
        send(key, true);
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
        send(*it, false);
    XSync(display_, False);
}

void X11TestUser::click(int x, int y, unsigned button)
{
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

bool X11TestUser::canTakeKeyboard()
{
    const bool taken = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime) == GrabSuccess;
    XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    return taken;
}

bool X11TestUser::canTakeMouse()
{
    const bool taken = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return taken;
}

X11TypedWindow::X11TypedWindow(const std::string& display, const char* type, int x, int y, int width, int height)
    : display_(open(display))
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, unsigned(width), unsigned(height), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    const Atom typeAtom = XInternAtom(display_, type, False);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&typeAtom), 1);
    XMapWindow(display_, window_);
    XSync(display_, False);
}

X11TypedWindow::~X11TypedWindow()
{
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

bool X11TypedWindow::isMapped()
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    return attributes.map_state != IsUnmapped;
}

} // namespace varnel::testing
