#include "platform/testing/X11ProbeWindow.h"

#include "platform/x11/X11SyntheticInput.h"

#include "common/Utf8.h"

#include <stdexcept>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

namespace varnel::testing {

X11ProbeWindow::X11ProbeWindow(const std::string& display, int x, int y, int width, int height, unsigned long rgb,
                               Kind kind)
{
    display_ = XOpenDisplay(display.c_str());
    if (!display_)
        throw std::runtime_error("probe: cannot open display " + display);
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = kind == Kind::Plain ? True : False;
    attributes.background_pixel = rgb; // 24-bit TrueColor: the pixel value is 0xRRGGBB
    attributes.event_mask = ButtonPressMask | KeyPressMask | ExposureMask;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, unsigned(width), unsigned(height), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    if (kind == Kind::Managed) {
        XStoreName(display_, window_, "Varnel probe");
        Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteWindow, 1);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(display_, window_, &hints);
    }
    // Wait until it is on screen, so a capture or a click right after finds it. A window manager that
    // is still starting may lose the map request: map it again once before giving up.
    XMapRaised(display_, window_);
    if (!waitForExpose(5000)) {
        XUnmapWindow(display_, window_);
        XMapRaised(display_, window_);
        if (!waitForExpose(5000)) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
            throw std::runtime_error("probe: the window never appeared on display " + display);
        }
    }
    XSync(display_, False);
}

bool X11ProbeWindow::waitForExpose(int timeoutMs)
{
    XFlush(display_);
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        XEvent event;
        if (XCheckWindowEvent(display_, window_, ExposureMask, &event))
            return true;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, 10);
    }
    return false;
}

X11ProbeWindow::~X11ProbeWindow()
{
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void X11ProbeWindow::focus()
{
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
}

unsigned long X11ProbeWindow::activeWindow()
{
    const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long window = 0;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success
        && data && count == 1)
        window = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return window;
}

bool X11ProbeWindow::isActive()
{
    return activeWindow() == window_;
}

bool X11ProbeWindow::activate()
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager or task bar: the window manager obeys at once
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (isActive())
            return true;
        usleep(20000);
    }
    return false;
}

X11ProbeWindow::Point X11ProbeWindow::pointer()
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display_, window_, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return Point{rootX, rootY};
}

bool X11ProbeWindow::waitForEvent(int timeoutMs)
{
    if (XPending(display_))
        return true;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    return poll(&fd, 1, timeoutMs) > 0 && XPending(display_);
}

std::optional<X11ProbeWindow::Click> X11ProbeWindow::nextClick(int timeoutMs)
{
    while (waitForEvent(timeoutMs)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ButtonPress)
            return Click{int(event.xbutton.button), event.xbutton.x_root, event.xbutton.y_root};
    }
    return std::nullopt;
}

std::string X11ProbeWindow::typedText(int timeoutMs)
{
    std::string text;
    while (waitForEvent(timeoutMs)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == XInternAtom(display_, "WM_DELETE_WINDOW", False)) {
            text += "<close>";
            continue;
        }
        if (event.type != KeyPress)
            continue;
        char buffer[16];
        KeySym keysym = NoSymbol;
        XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
        if (const char32_t c = X11SyntheticInput::characterForKeysym(keysym))
            appendUtf8(text, c);
        else if (keysym != NoSymbol && !IsModifierKey(keysym))
            text += std::string("<") + XKeysymToString(keysym) + ">";
    }
    return text;
}

std::vector<std::string> X11ProbeWindow::keysDown()
{
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    std::vector<std::string> down;
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (!(keys[keycode / 8] & (1 << (keycode % 8))))
            continue;
        const KeySym keysym = XkbKeycodeToKeysym(display_, KeyCode(keycode), 0, 0);
        const char* name = keysym != NoSymbol ? XKeysymToString(keysym) : nullptr;
        down.push_back(name ? name : std::to_string(keycode));
    }
    return down;
}

} // namespace varnel::testing
