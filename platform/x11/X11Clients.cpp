#include "platform/x11/X11Clients.h"

#include "platform/ProcessStatus.h"
#include "platform/x11/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include <chrono>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace varnel {

struct X11Clients::Probe {
    int firstType = 0;
    int lastType = 0;
    bool started = false;
    std::optional<unsigned long> receiver;
};

namespace {

constexpr auto ProbeDeadline = std::chrono::milliseconds(500);

void recorded(XPointer closure, XRecordInterceptData* data)
{
    auto* probe = reinterpret_cast<X11Clients::Probe*>(closure);
    if (data->category == XRecordStartOfData) {
        probe->started = true;
    } else if (data->category == XRecordFromServer && data->data && data->data_len > 0 && !probe->receiver) {
        const int type = data->data[0] & 0x7f;
        if (type >= probe->firstType && type <= probe->lastType)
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
void processUntil(Display* data, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + ProbeDeadline;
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

X11Clients::X11Clients(_XDisplay* display, std::optional<uid_t> pupil) : display_(display), pupil_(pupil) {}

std::optional<X11Clients::Client> X11Clients::ownerOf(unsigned long resource) const
{
    int events = 0, errors = 0;
    if (!XResQueryExtension(display_, &events, &errors))
        return std::nullopt;
    int count = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(display_, &count, &clients)) // a Status: 0 is failure
        return std::nullopt;
    std::optional<Client> owner;
    for (int i = 0; i < count && !owner; ++i) {
        if ((resource & ~clients[i].resource_mask) == clients[i].resource_base)
            owner = Client{clients[i].resource_base, clients[i].resource_mask};
    }
    if (clients)
        XFree(clients);
    return owner;
}

std::optional<X11Clients::Client> X11Clients::grabHolder(Grab grab) const
{
    int major = 0, minor = 0, event = 0, error = 0;
    if (!XRecordQueryVersion(display_, &major, &minor) || !XTestQueryExtension(display_, &event, &error, &major, &minor))
        return std::nullopt;
    const std::optional<unsigned char> key = grab == Grab::Keyboard ? silentKeycode(display_) : std::nullopt;
    if (grab == Grab::Keyboard && !key)
        return std::nullopt;
    // The recorded data come on a connection of their own.
    Display* data = XOpenDisplay(DisplayString(display_));
    if (!data)
        return std::nullopt;
    Probe probe;
    recordProbe(data, grab, key, probe);
    XCloseDisplay(data);
    if (!probe.receiver)
        return std::nullopt;
    return ownerOf(*probe.receiver);
}

void X11Clients::recordProbe(_XDisplay* data, Grab grab, std::optional<unsigned char> key, Probe& probe) const
{
    X11ErrorTrap trap(display_); // the server may refuse a context; that only means nobody is found
    probe.firstType = grab == Grab::Keyboard ? KeyPress : MotionNotify;
    probe.lastType = grab == Grab::Keyboard ? KeyRelease : MotionNotify;
    XRecordRange* range = XRecordAllocRange();
    range->delivered_events.first = static_cast<unsigned char>(probe.firstType);
    range->delivered_events.last = static_cast<unsigned char>(probe.lastType);
    XRecordClientSpec everyone = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(display_, 0, &everyone, 1, &range, 1);
    XFree(range);
    XSync(display_, False);
    if (context && XRecordEnableContextAsync(data, context, recorded, reinterpret_cast<XPointer>(&probe))) {
        processUntil(data, [&] { return probe.started; });
        if (probe.started) {
            if (grab == Grab::Keyboard) {
                XTestFakeKeyEvent(display_, *key, True, CurrentTime);
                XTestFakeKeyEvent(display_, *key, False, CurrentTime);
            } else {
                XTestFakeRelativeMotionEvent(display_, 1, 0, CurrentTime);
                XTestFakeRelativeMotionEvent(display_, -1, 0, CurrentTime);
            }
            XSync(display_, False);
            processUntil(data, [&] { return probe.receiver.has_value(); });
        }
        XRecordDisableContext(display_, context);
        XSync(display_, False);
        XRecordProcessReplies(data);
    }
    if (context)
        XRecordFreeContext(display_, context);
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

bool X11Clients::isWindowManager(const Client& client) const
{
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display_));
    const Window owner = XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False));
    return owner != None && (owner & ~client.mask) == client.base;
}

std::string X11Clients::whyKept(const Client& client) const
{
    if (!pupil_ || *pupil_ == 0)
        return "no pupil's session is known";
    const std::optional<pid_t> pid = processOf(client);
    if (!pid)
        return "its process is unknown";
    if (*pid == ::getpid())
        return "it is the agent's own connection";
    if (isWindowManager(client))
        return "it is the window manager";
    const auto users = usersOf(*pid);
    if (!users || users->first != *pupil_ || users->second != *pupil_)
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

bool X11Clients::disconnect(const Client& client, unsigned long resource) const
{
    const unsigned long named = resource ? resource : someResourceOf(client);
    X11ErrorTrap trap(display_);
    XKillClient(display_, named);
    return !trap.failed();
}

} // namespace varnel
