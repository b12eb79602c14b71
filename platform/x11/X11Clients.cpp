#include "platform/x11/X11Clients.h"

#include "platform/ProcessStatus.h"
#include "platform/x11/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace varnel {

struct X11Clients::Probe {
    // Core event types that count as reaching the holder (first to last), and the XInput2
    // events of the same kind (never raw events: those reach every client that asks, whatever
    // the grabs).
    int firstType = 0;
    int lastType = 0;
    int inputOpcode = -1;
    std::vector<int> inputEvents;
    bool started = false;
    std::optional<unsigned long> receiver;

    bool counts(const unsigned char* event, unsigned long length) const
    {
        const int type = event[0] & 0x7f;
        if (type >= firstType && type <= lastType)
            return true;
        if (type != GenericEvent || inputOpcode < 0 || length < 10 || event[1] != inputOpcode)
            return false;
        std::uint16_t evtype = 0;
        std::memcpy(&evtype, event + 8, sizeof evtype);
        return std::find(inputEvents.begin(), inputEvents.end(), int(evtype)) != inputEvents.end();
    }
};

namespace {

constexpr auto ProbeDeadline = std::chrono::milliseconds(500);
// A pointer button no program gives a meaning (the core pointer has ten).
constexpr unsigned SilentButton = 10;

void recorded(XPointer closure, XRecordInterceptData* data)
{
    auto* probe = reinterpret_cast<X11Clients::Probe*>(closure);
    if (data->category == XRecordStartOfData) {
        probe->started = true;
    } else if (data->category == XRecordFromServer && data->data && data->data_len > 0 && !probe->receiver) {
        if (probe->counts(data->data, 4ul * data->data_len))
            probe->receiver = data->id_base;
    }
    XRecordFreeData(data);
}

// A key code that gives no symbol and is no modifier: pressing it types nothing anywhere.
std::optional<KeyCode> silentKeycode(Display* display)
{
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    std::optional<KeyCode> found;
    for (int code = maxKeycode; map && modifiers && code >= minKeycode && !found; --code) {
        bool silent = true;
        for (int level = 0; level < perKeycode && silent; ++level)
            silent = map[(code - minKeycode) * perKeycode + level] == NoSymbol;
        for (int i = 0; i < 8 * modifiers->max_keypermod && silent; ++i)
            silent = modifiers->modifiermap[i] != code;
        if (silent)
            found = KeyCode(code);
    }
    if (map)
        XFree(map);
    if (modifiers)
        XFreeModifiermap(modifiers);
    return found;
}

// Reads what the recording connection has until `done` or the deadline.
template <typename Done>
void processUntil(Display* data, std::chrono::steady_clock::time_point deadline, Done done)
{
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        XRecordProcessReplies(data);
        if (done())
            break;
        pollfd ready{ConnectionNumber(data), POLLIN, 0};
        ::poll(&ready, 1, 20);
    }
}

// The real and effective user of a process, from /proc; none when it has gone.
std::optional<std::pair<uid_t, uid_t>> usersOf(pid_t pid)
{
    const std::optional<ProcessStatus> status = ProcessStatus::of(pid);
    if (!status || !status->realUid || !status->effectiveUid)
        return std::nullopt;
    return std::make_pair(*status->realUid, *status->effectiveUid);
}

// When a process started (clock ticks after boot, field 22 of its stat); none when it has gone.
std::optional<unsigned long long> startOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto nameEnd = text.rfind(')'); // the name may hold blanks and parentheses
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number < 22 && fields >> field; ++number) {
    }
    unsigned long long started = 0;
    if (fields >> started)
        return started;
    return std::nullopt;
}

// The client that made `resource`, asked on `display`.
std::optional<X11Clients::Client> ownerOn(Display* display, unsigned long resource)
{
    int events = 0, errors = 0;
    if (!XResQueryExtension(display, &events, &errors))
        return std::nullopt;
    int count = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(display, &count, &clients)) // a Status: 0 is failure
        return std::nullopt;
    std::optional<X11Clients::Client> owner;
    for (int i = 0; i < count && !owner; ++i) {
        if ((resource & ~clients[i].resource_mask) == clients[i].resource_base)
            owner = X11Clients::Client{clients[i].resource_base, clients[i].resource_mask};
    }
    if (clients)
        XFree(clients);
    return owner;
}

// Puts the probe's events in: a key without a symbol, a pointer step there and back, or a press
// of a button without meaning. Errors (a button the server lacks) only mean nobody is found.
void putProbeIn(Display* display, X11Clients::Grab grab, std::optional<KeyCode> key, bool button)
{
    X11ErrorTrap trap(display);
    if (grab == X11Clients::Grab::Keyboard) {
        XTestFakeKeyEvent(display, *key, True, CurrentTime);
        XTestFakeKeyEvent(display, *key, False, CurrentTime);
    } else if (!button) {
        XTestFakeRelativeMotionEvent(display, 1, 0, CurrentTime);
        XTestFakeRelativeMotionEvent(display, -1, 0, CurrentTime);
    } else {
        XTestFakeButtonEvent(display, SilentButton, True, CurrentTime);
        XTestFakeButtonEvent(display, SilentButton, False, CurrentTime);
    }
}

// Watches, on the recording connection `data`, whom the probe's events reach.
void recordProbe(Display* control, Display* data, X11Clients::Grab grab, std::optional<KeyCode> key,
                 X11Clients::Probe& probe)
{
    const bool keyboard = grab == X11Clients::Grab::Keyboard;
    probe.firstType = keyboard ? KeyPress : ButtonPress;
    probe.lastType = keyboard ? KeyRelease : MotionNotify;
    probe.inputEvents = keyboard ? std::vector<int>{XI_KeyPress, XI_KeyRelease}
                                 : std::vector<int>{XI_ButtonPress, XI_ButtonRelease, XI_Motion};
    int event = 0, error = 0;
    if (!XQueryExtension(control, "XInputExtension", &probe.inputOpcode, &event, &error))
        probe.inputOpcode = -1;
    XRecordRange* range = XRecordAllocRange();
    range->delivered_events.first = static_cast<unsigned char>(probe.firstType);
    range->delivered_events.last = static_cast<unsigned char>(GenericEvent); // XInput2's events come as these
    XRecordClientSpec everyone = XRecordAllClients;
    XRecordContext context = 0;
    {
        // The server may refuse a context; that only means nobody is found. Traps are process-wide
        // and serialised, so this one is held for this request alone, never while waiting.
        X11ErrorTrap trap(control);
        context = XRecordCreateContext(control, 0, &everyone, 1, &range, 1);
        if (trap.failed())
            context = 0;
    }
    XFree(range);
    if (!context)
        return;
    const auto deadline = std::chrono::steady_clock::now() + ProbeDeadline;
    if (XRecordEnableContextAsync(data, context, recorded, reinterpret_cast<XPointer>(&probe))) {
        processUntil(data, deadline, [&] { return probe.started; });
        if (probe.started) {
            // For the pointer, a step first; a button only when nobody took the step.
            const auto stepDeadline = keyboard ? deadline : std::chrono::steady_clock::now() + ProbeDeadline / 2;
            putProbeIn(control, grab, key, false);
            processUntil(data, std::min(stepDeadline, deadline), [&] { return probe.receiver.has_value(); });
            if (!keyboard && !probe.receiver) {
                putProbeIn(control, grab, key, true);
                processUntil(data, deadline, [&] { return probe.receiver.has_value(); });
            }
        }
        XRecordDisableContext(control, context);
        XSync(control, False);
        XRecordProcessReplies(data);
    }
    XRecordFreeContext(control, context);
    XSync(control, False);
}

// Every window below `window`, depth first.
void collectWindows(Display* display, Window window, std::vector<Window>& windows)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        windows.push_back(children[i]);
        collectWindows(display, children[i], windows);
    }
    if (children)
        XFree(children);
}

} // namespace

X11Clients::X11Clients(_XDisplay* display, std::optional<uid_t> pupil) : display_(display), pupil_(pupil)
{
    rememberWindowManager();
}

std::optional<X11Clients::Client> X11Clients::ownerOf(unsigned long resource) const
{
    return ownerOn(display_, resource);
}

std::optional<X11Clients::Client> X11Clients::findGrabHolder(const std::string& display, Grab grab)
{
    // One connection asks and puts the events in, the other receives what is recorded.
    Display* control = XOpenDisplay(display.c_str());
    if (!control)
        return std::nullopt;
    Display* data = XOpenDisplay(display.c_str());
    std::optional<Client> holder;
    int major = 0, minor = 0, event = 0, error = 0;
    const std::optional<KeyCode> key = grab == Grab::Keyboard ? silentKeycode(control) : std::nullopt;
    if (data && XRecordQueryVersion(control, &major, &minor)
        && XTestQueryExtension(control, &event, &error, &major, &minor) && (grab != Grab::Keyboard || key)) {
        Probe probe;
        recordProbe(control, data, grab, key, probe);
        if (probe.receiver)
            holder = ownerOn(control, *probe.receiver);
    }
    if (data)
        XCloseDisplay(data);
    XCloseDisplay(control);
    return holder;
}

std::optional<pid_t> X11Clients::processOf(const Client& client) const
{
    int events = 0, errors = 0;
    if (!XResQueryExtension(display_, &events, &errors))
        return std::nullopt;
    XResClientIdSpec spec{client.base, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display_, 1, &spec, &count, &values) != Success)
        return std::nullopt;
    std::optional<pid_t> pid;
    for (long i = 0; i < count && !pid; ++i) {
        const pid_t found = XResGetClientPid(&values[i]);
        if (found > 0)
            pid = found;
    }
    XResClientIdsDestroy(count, values);
    return pid;
}

std::optional<X11Clients::Process> X11Clients::running(pid_t pid)
{
    const std::optional<unsigned long long> started = startOf(pid);
    if (!started)
        return std::nullopt;
    return Process{pid, *started};
}

void X11Clients::rememberWindowManager()
{
    if (windowManager_ || windowManagerGone_)
        return;
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display_));
    const Window owner = XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False));
    if (owner == None)
        return;
    const std::optional<Client> client = ownerOf(owner);
    const std::optional<pid_t> pid = client ? processOf(*client) : std::nullopt;
    if (pid)
        windowManager_ = running(*pid);
}

void X11Clients::takeWindowManagerOver(const Process& earlier)
{
    windowManagerGone_ = running(earlier.pid) != earlier;
    windowManager_ = windowManagerGone_ ? std::nullopt : std::optional<Process>(earlier);
}

bool X11Clients::isWindowManager(pid_t pid) const
{
    // Any connection of that process: a window manager that restarts itself keeps its process.
    return windowManager_ && running(pid) == windowManager_;
}

std::string X11Clients::whyKept(const Client& client) const
{
    if (!pupil_ || *pupil_ == 0)
        return "no pupil's session is known";
    const std::optional<pid_t> pid = processOf(client);
    if (!pid)
        return {}; // no local process the server can name: nobody's that is known
    if (*pid == ::getpid())
        return "it is the agent's own connection";
    if (isWindowManager(*pid))
        return "it is the window manager";
    const auto users = usersOf(*pid);
    if (!users)
        return {}; // the process has gone; whoever holds its connection now is not known to be anyone else
    if (users->first != *pupil_ || users->second != *pupil_)
        return "process " + std::to_string(*pid) + " does not run as the pupil";
    return {};
}

unsigned long X11Clients::someResourceOf(const Client& client) const
{
    // A window of the client, else its resource base (Xlib's first resource, the default GC).
    std::vector<Window> windows;
    {
        X11ErrorTrap trap(display_); // windows may go while they are listed
        collectWindows(display_, DefaultRootWindow(display_), windows);
    }
    for (Window window : windows)
        if ((window & ~client.mask) == client.base)
            return window;
    return client.base;
}

void X11Clients::sendEscape() const
{
    const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
    if (!escape)
        return;
    X11ErrorTrap trap(display_);
    XTestFakeKeyEvent(display_, escape, True, CurrentTime);
    XTestFakeKeyEvent(display_, escape, False, CurrentTime);
}

bool X11Clients::disconnect(const Client& client, unsigned long resource) const
{
    const unsigned long named = resource ? resource : someResourceOf(client);
    X11ErrorTrap trap(display_);
    XKillClient(display_, named);
    return !trap.failed();
}

} // namespace varnel
