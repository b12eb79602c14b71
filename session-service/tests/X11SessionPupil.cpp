// Tests only: what a pupil's own program can do to the agents of his session through his X server,
// run as the pupil.
//   resources TEXT:           sets the server's resources (RESOURCE_MANAGER, as `xrdb` does) and ends;
//   xsettings NAME=VALUE...:  takes the XSETTINGS selection and offers these string settings (as a
//                             desktop's settings daemon does); writes "ready" and stays;
//   kill-windows:             disconnects (XKillClient) the client of every window that appears on
//                             the screen, the moment it is mapped; writes one line "killed" each time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void sayReady()
{
    std::puts("ready");
    std::fflush(stdout);
}

int setResources(Display* display, const char* text)
{
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "RESOURCE_MANAGER", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
    XSync(display, False);
    return 0;
}

void append(std::vector<unsigned char>& bytes, const void* data, std::size_t size)
{
    const auto* first = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), first, first + size);
}

void pad(std::vector<unsigned char>& bytes)
{
    while (bytes.size() % 4)
        bytes.push_back(0);
}

// The XSETTINGS wire form (little endian): byte order, serial, count, then each setting.
std::vector<unsigned char> xsettings(const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::vector<unsigned char> bytes{0 /* LSBFirst */, 0, 0, 0};
    const std::uint32_t serial = 1, count = static_cast<std::uint32_t>(settings.size());
    append(bytes, &serial, 4);
    append(bytes, &count, 4);
    for (const auto& [name, value] : settings) {
        bytes.push_back(1); // string
        bytes.push_back(0);
        const std::uint16_t nameLength = static_cast<std::uint16_t>(name.size());
        append(bytes, &nameLength, 2);
        append(bytes, name.data(), name.size());
        pad(bytes);
        const std::uint32_t lastChange = 0, valueLength = static_cast<std::uint32_t>(value.size());
        append(bytes, &lastChange, 4);
        append(bytes, &valueLength, 4);
        append(bytes, value.data(), value.size());
        pad(bytes);
    }
    return bytes;
}

int offerSettings(Display* display, int count, char** pairs)
{
    std::vector<std::pair<std::string, std::string>> settings;
    for (int i = 0; i < count; ++i) {
        const std::string pair = pairs[i];
        const auto equals = pair.find('=');
        if (equals == std::string::npos)
            return 2;
        settings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    const Window root = DefaultRootWindow(display);
    const Window owner = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const std::vector<unsigned char> bytes = xsettings(settings);
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(display, owner, property, property, 8, PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
    const std::string selectionName = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, selectionName.c_str(), False);
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    if (XGetSelectionOwner(display, selection) != owner)
        return 1;
    // Tell the clients there, as a settings daemon does (MANAGER client message on the root).
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(owner);
    XSendEvent(display, root, False, StructureNotifyMask, &manager);
    XSync(display, False);
    sayReady();
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

int killWindows(Display* display)
{
    XSetCloseDownMode(display, DestroyAll);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    sayReady();
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify)
            continue;
        XKillClient(display, event.xmap.window);
        XSync(display, False);
        std::puts("killed");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    Display* display = XOpenDisplay(nullptr);
    if (argc < 2 || !display)
        return 2;
    if (std::strcmp(argv[1], "resources") == 0 && argc == 3)
        return setResources(display, argv[2]);
    if (std::strcmp(argv[1], "xsettings") == 0)
        return offerSettings(display, argc - 2, argv + 2);
    if (std::strcmp(argv[1], "kill-windows") == 0)
        return killWindows(display);
    return 2;
}
