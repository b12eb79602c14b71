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

bool X11TestUser::seesOnTopOverTheScreen(unsigned long window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    Window top = None;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
            top = children[i];
    }
    if (children)
        XFree(children);
    XWindowAttributes attributes;
    const int screen = DefaultScreen(display_);
    return top == window && XGetWindowAttributes(display_, window, &attributes) && attributes.x == 0
        && attributes.y == 0 && attributes.width == DisplayWidth(display_, screen)
        && attributes.height == DisplayHeight(display_, screen);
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
