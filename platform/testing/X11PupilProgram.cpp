// Tests only: a program a pupil writes to fight the screen and keyboard locks, run as the pupil.
//   grab:  takes keyboard and pointer (before the lock comes) and keeps them;
//   cover: an override-redirect window over the whole screen, raised every 50 ms.
// Writes "ready" once it holds them, and runs until its X connection ends (Xlib then ends it).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void keepGrabs(Display* display)
{
    const Window root = DefaultRootWindow(display);
    while (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
        usleep(10000);
    while (XGrabPointer(display, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                        GrabModeAsync, None, None, CurrentTime)
           != GrabSuccess)
        usleep(10000);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

void keepCovering(Display* display)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF0000;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, screen),
                                        DisplayHeight(display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XRaiseWindow(display, window);
        XSync(display, False);
        usleep(50000);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    Display* display = XOpenDisplay(nullptr);
    if (argc != 2 || !display)
        return 2;
    if (std::strcmp(argv[1], "grab") == 0)
        keepGrabs(display);
    else if (std::strcmp(argv[1], "cover") == 0)
        keepCovering(display);
    return 2;
}
