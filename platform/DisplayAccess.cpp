#include "platform/DisplayAccess.h"

#include <QtGlobal>

#include <X11/Xlib.h>

#include <cstdio>

namespace varnel {

namespace {

bool displayOpens()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true; // not shown through X at all
    const QByteArray display = qgetenv("DISPLAY");
    Display* opened = display.isEmpty() ? nullptr : XOpenDisplay(display.constData());
    if (!opened)
        return false;
    XCloseDisplay(opened);
    return true;
}

char PlatformOption[] = "-platform";
char Offscreen[] = "offscreen";

} // namespace

DisplayAccess::DisplayAccess(int argc, char** argv)
    : onDisplay_(displayOpens())
    , argc_(argc)
    , arguments_(argv, argv + argc)
{
    if (!onDisplay_) {
        std::fprintf(stderr, "%s: cannot open the X display \"%s\"; going on without showing anything\n",
                     argc > 0 ? argv[0] : "", qgetenv("DISPLAY").constData());
        arguments_.push_back(PlatformOption);
        arguments_.push_back(Offscreen);
        argc_ += 2;
    }
    arguments_.push_back(nullptr);
}

} // namespace varnel
