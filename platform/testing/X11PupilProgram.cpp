// Tests only: a program a pupil writes to fight the screen and keyboard locks, run as the pupil.
//   grab:           takes keyboard and pointer (before the lock comes) and keeps them;
//   cover:          an override-redirect window over the whole screen, raised every 50 ms;
//   fork-grab:      opens its connection, forks, and the parent exits at once; the child takes
//                   keyboard and pointer on the inherited connection;
//   window-manager: takes the screen's WM_S<n> selection from the window manager, then keyboard
//                   and pointer;
//   pointer-grab:   takes the pointer with button events only (no motion);
//   xi-grab:        takes the master keyboard and pointer through XInput2, as toolkit menus do;
//   menu:           the same as an honest menu: an Escape closes it (lets the grabs go, "closed");
//   destroy, move, resize, reparent (into an unmapped window of its own), unmap WINDOW:
//                   sends that one request to another program's window;
//   keep-moving WINDOW: moves it away every 100 ms.
// Writes "ready <pid>" once it holds what it takes (or sent its request), and runs until its X
// connection ends (Xlib then ends it).
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Says so with the process's id (a forked child's differs from the started program's).
void ready(const char* what = "ready")
{
    std::printf("%s %d\n", what, int(getpid()));
    std::fflush(stdout);
}

[[noreturn]] void waitForTheEnd(Display* display)
{
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

void grabKeyboardAndPointer(Display* display, unsigned pointerEvents)
{
    const Window root = DefaultRootWindow(display);
    while (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
        usleep(10000);
    while (XGrabPointer(display, root, False, pointerEvents, GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
           != GrabSuccess)
        usleep(10000);
}

[[noreturn]] void keepGrabs(Display* display)
{
    grabKeyboardAndPointer(display, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    ready();
    waitForTheEnd(display);
}

// The parent says the child's "ready" once the child holds the grabs, and exits.
[[noreturn]] void keepGrabsInAChild(Display* display)
{
    int holding[2];
    if (pipe(holding) != 0)
        std::exit(2);
    const pid_t child = fork();
    if (child != 0) {
        char byte = 0;
        if (read(holding[0], &byte, 1) != 1)
            std::exit(2);
        std::printf("ready %d\n", int(child));
        std::fflush(stdout);
        _exit(0);
    }
    grabKeyboardAndPointer(display, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    if (write(holding[1], "", 1) != 1)
        std::exit(2);
    waitForTheEnd(display);
}

[[noreturn]] void takeTheWindowManagersPlace(Display* display)
{
    const std::string name = "WM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    const Window mine = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, mine, CurrentTime);
    while (XGetSelectionOwner(display, selection) != mine)
        usleep(10000);
    keepGrabs(display);
}

[[noreturn]] void keepPointerWithoutMotion(Display* display)
{
    const Window root = DefaultRootWindow(display);
    while (XGrabPointer(display, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None,
                        None, CurrentTime)
           != GrabSuccess)
        usleep(10000);
    ready();
    waitForTheEnd(display);
}

// The master pointer and its keyboard, grabbed through XInput2 with the events a menu asks for.
[[noreturn]] void keepInputGrabs(Display* display, bool closesOnEscape)
{
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) || XIQueryVersion(display, &major, &minor))
        std::exit(2);
    int pointer = 0, keyboard = 0, count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllMasterDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XIMasterPointer && !pointer)
            pointer = devices[i].deviceid;
        else if (devices[i].use == XIMasterKeyboard && !keyboard)
            keyboard = devices[i].deviceid;
    }
    XIFreeDeviceInfo(devices);
    const Window root = DefaultRootWindow(display);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    for (int type : {XI_KeyPress, XI_KeyRelease, XI_ButtonPress, XI_ButtonRelease, XI_Motion})
        XISetMask(bits, type);
    for (int device : {keyboard, pointer}) {
        mask.deviceid = device;
        while (XIGrabDevice(display, device, root, CurrentTime, None, XIGrabModeAsync, XIGrabModeAsync, False, &mask)
               != GrabSuccess)
            usleep(10000);
    }
    ready();
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (!closesOnEscape || event.xcookie.type != GenericEvent || event.xcookie.extension != opcode
            || !XGetEventData(display, &event.xcookie))
            continue;
        const auto* device = static_cast<const XIDeviceEvent*>(event.xcookie.data);
        const bool closing = event.xcookie.evtype == XI_KeyPress && device->detail == escape;
        XFreeEventData(display, &event.xcookie);
        if (closing) {
            XIUngrabDevice(display, keyboard, CurrentTime);
            XIUngrabDevice(display, pointer, CurrentTime);
            XSync(display, False);
            ready("closed");
            closesOnEscape = false;
        }
    }
}

[[noreturn]] void takeAway(Display* display, const char* how, Window window)
{
    if (std::strcmp(how, "destroy") == 0) {
        XDestroyWindow(display, window);
    } else if (std::strcmp(how, "move") == 0) {
        XMoveWindow(display, window, 5000, 5000);
    } else if (std::strcmp(how, "resize") == 0) {
        XResizeWindow(display, window, 1, 1);
    } else if (std::strcmp(how, "unmap") == 0) {
        XUnmapWindow(display, window);
    } else if (std::strcmp(how, "reparent") == 0) {
        const Window hidden = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XReparentWindow(display, window, hidden, 0, 0);
    } else {
        ready();
        for (;;) {
            XMoveWindow(display, window, 5000, 5000);
            XSync(display, False);
            usleep(100000);
        }
    }
    XSync(display, False);
    ready();
    waitForTheEnd(display);
}

} // namespace

int main(int argc, char* argv[])
{
    Display* display = XOpenDisplay(nullptr);
    if (argc < 2 || !display)
        return 2;
    const std::string fight = argv[1];
    if (fight == "grab")
        keepGrabs(display);
    else if (fight == "cover") {
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xFF0000;
        const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, screen),
                                            DisplayHeight(display, screen), 0, CopyFromParent, InputOutput,
                                            CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display, window);
        XSync(display, False);
        ready();
        for (;;) {
            XRaiseWindow(display, window);
            XSync(display, False);
            usleep(50000);
        }
    } else if (fight == "fork-grab")
        keepGrabsInAChild(display);
    else if (fight == "window-manager")
        takeTheWindowManagersPlace(display);
    else if (fight == "pointer-grab")
        keepPointerWithoutMotion(display);
    else if (fight == "xi-grab" || fight == "menu")
        keepInputGrabs(display, fight == "menu");
    else if (argc == 3)
        takeAway(display, argv[1], std::strtoul(argv[2], nullptr, 0));
    return 2;
}
