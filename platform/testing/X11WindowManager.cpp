#include "platform/testing/X11WindowManager.h"

#include "platform/x11/X11Display.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::testing {

namespace {

bool managesDisplay(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data) == Success
        && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace

X11WindowManager::X11WindowManager(const std::string& display, const std::string& program)
{
    home_ = (std::filesystem::temp_directory_path() / ("varnel-wm-" + program + "-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(home_);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot start " + program);
    if (pid_ == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
        ::unsetenv("SESSION_MANAGER");
        if (program == "xfwm4") // its settings daemon is reached over a session bus of its own
            ::execlp("dbus-run-session", "dbus-run-session", "--", "xfwm4", "--replace", static_cast<char*>(nullptr));
        else
            ::execlp(program.c_str(), program.c_str(), "--replace", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid_, pid_);
    X11Display connection(display);
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error(program + " ended at its start");
        }
        // Up once it manages the display and has grabbed its own keys.
        if (managesDisplay(connection.get()) && combinationTaken(display, XK_Tab, Mod1Mask))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    throw std::runtime_error(program + " did not come up");
}

X11WindowManager::~X11WindowManager()
{
    stop();
}

void X11WindowManager::stop()
{
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

bool X11WindowManager::combinationTaken(const std::string& display, unsigned long keysym, unsigned modifiers)
{
    X11Display connection(display);
    Display* dpy = connection.get();
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    const Window root = DefaultRootWindow(dpy);
    X11ErrorTrap trap(dpy);
    XGrabKey(dpy, code, modifiers, root, False, GrabModeAsync, GrabModeAsync);
    const bool taken = trap.failed();
    if (!taken)
        XUngrabKey(dpy, code, modifiers, root);
    XSync(dpy, False);
    return taken;
}

} // namespace varnel::testing
