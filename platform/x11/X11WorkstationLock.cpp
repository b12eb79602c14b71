#include "platform/x11/X11WorkstationLock.h"

#include "common/AtomicFile.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <X11/XF86keysym.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace varnel {

namespace {

// A modifier mask standing for the Alt key; resolved against the server's modifier map.
constexpr unsigned AltPlaceholder = 1u << 30;

// The keys of the shell hook: multimedia and application-command keys.
constexpr KeySym multimediaKeys[] = {
    XF86XK_AudioPlay,   XF86XK_AudioStop,   XF86XK_AudioPrev,   XF86XK_AudioNext,   XF86XK_AudioPause,
    XF86XK_AudioMute,   XF86XK_AudioLowerVolume, XF86XK_AudioRaiseVolume, XF86XK_AudioMedia,
    XF86XK_AudioRecord, XF86XK_Mail,        XF86XK_HomePage,    XF86XK_WWW,         XF86XK_Search,
    XF86XK_Favorites,   XF86XK_Back,        XF86XK_Forward,     XF86XK_Refresh,     XF86XK_Stop,
    XF86XK_Calculator,  XF86XK_Explorer,    XF86XK_MyComputer,  XF86XK_Launch0,     XF86XK_Launch1,
    XF86XK_LaunchA,     XF86XK_LaunchB,     XF86XK_Sleep,       XF86XK_PowerOff,    XF86XK_Eject,
};

} // namespace

struct X11WorkstationLock::Combination {
    KeySym key;
    unsigned modifiers; // AnyModifier, or a mask in which AltPlaceholder stands for Alt
};

namespace {

using Combo = std::vector<std::pair<KeySym, unsigned>>;

Combo combinationsOf(LockSwitch which)
{
    switch (which) {
    case LockSwitch::AltTab:
        return {{XK_Tab, AltPlaceholder}, {XK_Tab, AltPlaceholder | ShiftMask}, {XK_ISO_Left_Tab, AltPlaceholder | ShiftMask}};
    case LockSwitch::AltEsc:
        return {{XK_Escape, AltPlaceholder}, {XK_Escape, AltPlaceholder | ShiftMask}};
    case LockSwitch::AltF4:
        return {{XK_F4, AltPlaceholder}};
    case LockSwitch::WinKeys:
        return {{XK_Super_L, AnyModifier}, {XK_Super_R, AnyModifier}};
    case LockSwitch::CtrlAltDel:
        return {{XK_Delete, ControlMask | AltPlaceholder}, {XK_KP_Delete, ControlMask | AltPlaceholder}};
    case LockSwitch::AppKey:
        return {{XK_Menu, AnyModifier}};
    case LockSwitch::CtrlEsc:
        return {{XK_Escape, ControlMask}, {XK_Escape, ControlMask | ShiftMask}};
    case LockSwitch::AltReturn:
        return {{XK_Return, AltPlaceholder}, {XK_KP_Enter, AltPlaceholder}};
    case LockSwitch::ShellHook: {
        Combo keys;
        for (KeySym key : multimediaKeys)
            keys.emplace_back(key, AnyModifier);
        return keys;
    }
    default:
        return {};
    }
}

// Every keycode that gives `key` on its first two levels (a key may sit on several keycodes).
std::vector<KeyCode> keycodesOf(Display* display, KeySym key)
{
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    std::vector<KeyCode> codes;
    if (!map)
        return codes;
    for (int code = minKeycode; code <= maxKeycode; ++code) {
        const KeySym* syms = map + (code - minKeycode) * perKeycode;
        for (int level = 0; level < std::min(perKeycode, 2); ++level) {
            if (syms[level] == key) {
                codes.push_back(KeyCode(code));
                break;
            }
        }
    }
    XFree(map);
    return codes;
}

// The modifier mask that carries `key` (Num_Lock, Alt_L, ...), 0 when none does.
unsigned maskOfModifierKey(Display* display, KeySym key)
{
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return 0;
    unsigned mask = 0;
    const KeyCode wanted = XKeysymToKeycode(display, key);
    for (int modifier = 0; modifier < 8 && wanted; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == wanted)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

X11WorkstationLock::X11WorkstationLock(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , display_(options_.display)
    , keymap_(display_.get())
    , hold_(display_.get(), options_.pupil)
{
    Display* display = display_.get();
    root_ = DefaultRootWindow(display);
    altMask_ = maskOfModifierKey(display, XK_Alt_L);
    if (!altMask_)
        altMask_ = Mod1Mask;
    // Panels that appear or come back while they are to be hidden are hidden again.
    XSelectInput(display, root_, SubstructureNotifyMask);
    // A keymap another program loads while the way out of the session is locked is changed again.
    keymap_.watchChanges();
    XSync(display, False);
    if (QCoreApplication::instance()) {
        events_ = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(events_, &QSocketNotifier::activated, this, &X11WorkstationLock::drainEvents);
    }
    connect(&hold_, &X11LockHold::lockEffectChanged, this, &X11WorkstationLock::lockEffectChanged);
    connect(&hold_, &X11LockHold::lockScreenLost, this, &X11WorkstationLock::lockScreenLost);
    recoverFromStateFile();
}

X11WorkstationLock::~X11WorkstationLock()
{
    ending_ = true; // the next agent of this session, if any, comes after a clean end
    restoreAll();
}

Result X11WorkstationLock::setSwitch(LockSwitch which, bool on)
{
    bool done = true;
    switch (which) {
    case LockSwitch::RightButton:
        done = applyRightButton(on);
        break;
    case LockSwitch::KeyboardHook:
        done = applyKeyboardGrab(on);
        break;
    case LockSwitch::Taskbar:
    case LockSwitch::StartButton:
    case LockSwitch::TaskTray:
    case LockSwitch::TaskLinks:
    case LockSwitch::Desktop:
    case LockSwitch::ReplaceStartMenu:
        break; // the window state follows all switches together, below
    case LockSwitch::CtrlAltDel:
        done = applyKeys(which, on);
        done = applyCtrlAltDelMask(on) && done;
        break;
    case LockSwitch::LeaveSession:
        break; // the keyboard map follows the switches that lock the way out, below
    default:
        done = applyKeys(which, on);
        break;
    }
    on_[static_cast<std::size_t>(which)] = on;
    done = updateSessionExits() && done;
    updateHiddenWindows();
    drainEvents();
    if (!done) {
        const std::string failure = std::string(lockSwitchName(which)) + (on ? " not set" : " not cleared");
        // The profile goes on without it; whoever looks after the PC learns of it here.
        qCWarning(platformLog, "workstation lock: %s in full", failure.c_str());
        return Result::failed(failure);
    }
    return Result::done();
}

void X11WorkstationLock::restoreAll()
{
    for (std::size_t i = 0; i < LockSwitchCount; ++i) {
        if (on_[i])
            setSwitch(static_cast<LockSwitch>(i), false);
    }
    // What a switch could not undo at its time (a window, the mask) is tried once more.
    showWindows(WindowKind::Dock);
    showWindows(WindowKind::Desktop);
    if (ctrlAltDelMasked_)
        applyCtrlAltDelMask(false);
    for (const TakenKey& taken : std::exchange(takenKeys_, {}))
        keymap_.putBack(taken.places);
    if (sessionExitsTaken_ && keymap_.deriveActionsAgain())
        sessionExitsTaken_ = false;
    writeStateFile();
}

std::vector<unsigned> X11WorkstationLock::lockModifierVariants() const
{
    const unsigned locks[] = {LockMask, maskOfModifierKey(display_.get(), XK_Num_Lock),
                              maskOfModifierKey(display_.get(), XK_Scroll_Lock)};
    std::vector<unsigned> variants{0};
    for (unsigned lock : locks) {
        if (!lock)
            continue;
        const std::size_t count = variants.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (std::find(variants.begin(), variants.end(), variants[i] | lock) == variants.end())
                variants.push_back(variants[i] | lock);
        }
    }
    return variants;
}

bool X11WorkstationLock::applyKeys(LockSwitch which, bool grab)
{
    bool done = true;
    for (const auto& [key, modifiers] : combinationsOf(which)) {
        const Combination combination{key, modifiers};
        if (!grab) {
            done = grabCombination(combination, false) && done;
            continue;
        }
        if (grabCombination(combination, true))
            continue;
        // Another client, as a rule the window manager, holds the combination: drop the variants
        // this lock did get, and hold the combination's modifier key instead.
        grabCombination(combination, false);
        if (const unsigned modifier = leadingModifier(combination))
            done = holdModifier(which, modifier, true) && done;
        else
            done = takeKeyOut(which, key) && done; // a single key: nobody gets it while the lock is on
    }
    if (!grab) {
        for (auto& [modifier, users] : heldModifiers_)
            if (users[static_cast<std::size_t>(which)])
                done = holdModifier(which, modifier, false) && done;
        done = putKeysBack(which) && done;
    }
    return done;
}

bool X11WorkstationLock::takeKeyOut(LockSwitch which, unsigned long key)
{
    const char* name = XKeysymToString(key);
    std::vector<X11Keymap::RemovedSymbol> places = keymap_.takeOutSymbol(key);
    if (places.empty()) {
        qCWarning(platformLog, "workstation lock: %s: another program holds the key %s, and it cannot be taken out of "
                               "the keyboard map: the key stays usable",
                  lockSwitchName(which).data(), name ? name : "?");
        return false;
    }
    qCInfo(platformLog, "workstation lock: %s: another program holds the key %s: taken out of the keyboard map instead",
           lockSwitchName(which).data(), name ? name : "?");
    takenKeys_.push_back({which, key, std::move(places)});
    writeStateFile();
    return true;
}

bool X11WorkstationLock::putKeysBack(LockSwitch which)
{
    bool done = true;
    const auto mine = [which](const TakenKey& taken) { return taken.which == which; };
    for (const TakenKey& taken : takenKeys_)
        if (mine(taken))
            done = keymap_.putBack(taken.places) && done;
    const auto before = takenKeys_.size();
    takenKeys_.erase(std::remove_if(takenKeys_.begin(), takenKeys_.end(), mine), takenKeys_.end());
    if (takenKeys_.size() != before)
        writeStateFile();
    return done;
}

bool X11WorkstationLock::locksLeavingTheSession() const
{
    return isOn(LockSwitch::KeyboardHook) || isOn(LockSwitch::CtrlAltDel) || isOn(LockSwitch::LeaveSession);
}

bool X11WorkstationLock::updateSessionExits()
{
    const bool wanted = locksLeavingTheSession();
    if (wanted == sessionExitsTaken_)
        return true;
    const bool done = wanted ? keymap_.takeOutSessionExits() : keymap_.deriveActionsAgain();
    // Marked as taken out even when that failed half-way: the lift then gives back what there is.
    sessionExitsTaken_ = wanted || !done;
    writeStateFile();
    return done;
}

void X11WorkstationLock::keymapChanged()
{
    // Another program loaded a keymap (or a keyboard with its own came in): what the locks took
    // out is taken out of it again. Each step finds nothing to change in a map already without it.
    if (sessionExitsTaken_ && locksLeavingTheSession())
        keymap_.takeOutSessionExits();
    bool changed = false;
    for (TakenKey& taken : takenKeys_) {
        std::vector<X11Keymap::RemovedSymbol> again = keymap_.takeOutSymbol(taken.key);
        changed = changed || !again.empty();
        taken.places.insert(taken.places.end(), again.begin(), again.end());
    }
    if (changed)
        writeStateFile();
}

unsigned X11WorkstationLock::leadingModifier(const Combination& combination) const
{
    if (combination.modifiers == AnyModifier)
        return 0; // a single key: there is no modifier to hold
    if (combination.modifiers & AltPlaceholder)
        return altMask_; // every combination with Alt needs Alt pressed: holding it suffices
    return combination.modifiers & ControlMask;
}

bool X11WorkstationLock::holdModifier(LockSwitch which, unsigned modifier, bool hold)
{
    std::bitset<LockSwitchCount>& users = heldModifiers_[modifier];
    const bool wasHeld = users.any();
    users[static_cast<std::size_t>(which)] = hold;
    if (users.any() == wasHeld)
        return true;
    return grabModifierKeys(modifier, hold);
}

bool X11WorkstationLock::grabModifierKeys(unsigned modifier, bool grab)
{
    // Every key the server's modifier map gives this modifier (Alt_L and Alt_R, say; not AltGr,
    // which sets another modifier).
    Display* display = display_.get();
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return false;
    std::vector<KeyCode> codes;
    for (int index = 0; index < 8; ++index) {
        if (modifier != (1u << index))
            continue;
        for (int i = 0; i < map->max_keypermod; ++i)
            if (const KeyCode code = map->modifiermap[index * map->max_keypermod + i])
                codes.push_back(code);
    }
    XFreeModifiermap(map);
    X11ErrorTrap trap(display);
    for (KeyCode code : codes) {
        if (grab)
            XGrabKey(display, code, AnyModifier, root_, False, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(display, code, AnyModifier, root_);
    }
    return !codes.empty() && !trap.failed();
}

bool X11WorkstationLock::grabCombination(const Combination& combination, bool grab)
{
    Display* display = display_.get();
    unsigned modifiers = combination.modifiers;
    if (modifiers != AnyModifier && (modifiers & AltPlaceholder))
        modifiers = (modifiers & ~AltPlaceholder) | altMask_;
    const std::vector<unsigned> variants =
        modifiers == AnyModifier ? std::vector<unsigned>{0} : lockModifierVariants();
    // A key the keyboard map does not have cannot be pressed, so there is nothing to lock.
    X11ErrorTrap trap(display);
    for (KeyCode code : keycodesOf(display, combination.key)) {
        for (unsigned variant : variants) {
            const unsigned mask = modifiers == AnyModifier ? AnyModifier : (modifiers | variant);
            if (grab)
                XGrabKey(display, code, mask, root_, False, GrabModeAsync, GrabModeAsync);
            else
                XUngrabKey(display, code, mask, root_);
        }
    }
    // Another client holding the same combination makes the grab fail (BadAccess).
    return !trap.failed();
}

bool X11WorkstationLock::applyRightButton(bool grab)
{
    Display* display = display_.get();
    X11ErrorTrap trap(display);
    if (grab)
        XGrabButton(display, Button3, AnyModifier, root_, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                    GrabModeAsync, None, None);
    else
        XUngrabButton(display, Button3, AnyModifier, root_);
    return !trap.failed();
}

bool X11WorkstationLock::applyKeyboardGrab(bool grab)
{
    // Another program may hold the keyboard for a moment (an open menu): it is taken as soon as it is free.
    const bool done = hold_.holdKeyboard(grab);
    keepWindowManagerForTheNextAgent();
    return done;
}

void X11WorkstationLock::keepLockScreen(unsigned long window)
{
    hold_.keepLockScreen(window);
    keepWindowManagerForTheNextAgent();
    drainEvents();
}

void X11WorkstationLock::keepWindowManagerForTheNextAgent()
{
    // Remembered when the first lock came, where none ran at the start.
    if (hold_.clients().windowManager() != writtenWindowManager_)
        writeStateFile();
}

bool X11WorkstationLock::applyCtrlAltDelMask(bool masked)
{
    if (!options_.ctrlAltDel)
        return true;
    if (!masked && !ctrlAltDelMasked_)
        return true;
    std::string error;
    const bool done = options_.ctrlAltDel->setMasked(masked, error);
    if (done)
        ctrlAltDelMasked_ = masked;
    writeStateFile();
    return done;
}

bool X11WorkstationLock::hidesPanels() const
{
    return isOn(LockSwitch::Taskbar) || isOn(LockSwitch::StartButton) || isOn(LockSwitch::TaskTray)
        || isOn(LockSwitch::TaskLinks) || isOn(LockSwitch::ReplaceStartMenu);
}

void X11WorkstationLock::updateHiddenWindows()
{
    if (hidesPanels())
        hideWindows(WindowKind::Dock);
    else
        showWindows(WindowKind::Dock);
    if (isOn(LockSwitch::Desktop))
        hideWindows(WindowKind::Desktop);
    else
        showWindows(WindowKind::Desktop);
}

std::vector<unsigned long> X11WorkstationLock::candidateWindows() const
{
    // Top-level windows and, for a window manager's frames, their children.
    Display* display = display_.get();
    std::vector<unsigned long> windows;
    X11ErrorTrap trap(display);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root_, &rootReturn, &parent, &children, &count))
        return windows;
    for (unsigned i = 0; i < count; ++i) {
        windows.push_back(children[i]);
        Window* inner = nullptr;
        unsigned innerCount = 0;
        if (XQueryTree(display, children[i], &rootReturn, &parent, &inner, &innerCount)) {
            windows.insert(windows.end(), inner, inner + innerCount);
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return windows;
}

bool X11WorkstationLock::hasType(unsigned long window, WindowKind kind) const
{
    Display* display = display_.get();
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom wanted = XInternAtom(
        display, kind == WindowKind::Dock ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    X11ErrorTrap trap(display); // the window may be gone already
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return false;
    bool found = false;
    if (format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    XFree(data);
    return found && !trap.failed();
}

bool X11WorkstationLock::isMapped(unsigned long window) const
{
    XWindowAttributes attributes;
    X11ErrorTrap trap(display_.get());
    return XGetWindowAttributes(display_.get(), window, &attributes) && !trap.failed()
        && attributes.map_state != IsUnmapped;
}

void X11WorkstationLock::hideWindows(WindowKind kind)
{
    Display* display = display_.get();
    std::vector<unsigned long>& hidden = kind == WindowKind::Dock ? hiddenDocks_ : hiddenDesktops_;
    bool changed = false;
    for (unsigned long window : candidateWindows()) {
        if (!isMapped(window) || !hasType(window, kind))
            continue;
        {
            X11ErrorTrap trap(display); // the window may go at any moment
            XUnmapWindow(display, window);
            if (trap.failed())
                continue;
        }
        if (std::find(hidden.begin(), hidden.end(), window) == hidden.end())
            hidden.push_back(window);
        changed = true;
    }
    if (changed) {
        XSync(display, False);
        writeStateFile();
    }
}

void X11WorkstationLock::showWindows(WindowKind kind)
{
    std::vector<unsigned long>& hidden = kind == WindowKind::Dock ? hiddenDocks_ : hiddenDesktops_;
    if (hidden.empty())
        return;
    Display* display = display_.get();
    for (unsigned long window : hidden) {
        // An id may have been given to another window since; only a window of the same kind is shown.
        if (hasType(window, kind)) {
            X11ErrorTrap trap(display);
            XMapWindow(display, window);
        }
    }
    hidden.clear();
    XSync(display, False);
    writeStateFile();
}

void X11WorkstationLock::hideIfLocked(unsigned long window)
{
    if (hidesPanels() && hasType(window, WindowKind::Dock))
        hideWindows(WindowKind::Dock);
    if (isOn(LockSwitch::Desktop) && hasType(window, WindowKind::Desktop))
        hideWindows(WindowKind::Desktop);
}

void X11WorkstationLock::drainEvents()
{
    Display* display = display_.get();
    std::vector<unsigned long> mapped;
    bool keymapChanges = false;
    bool stackingChanges = false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        stackingChanges = stackingChanges || event.type == MapNotify || event.type == ConfigureNotify
            || event.type == CirculateNotify || event.type == UnmapNotify || event.type == ReparentNotify
            || event.type == DestroyNotify;
        if (event.type == MapNotify)
            mapped.push_back(event.xmap.window);
        else if (event.type == MappingNotify || (keymap_.available() && event.type == keymap_.eventBase()))
            keymapChanges = true;
    }
    for (unsigned long window : mapped)
        hideIfLocked(window);
    if (keymapChanges)
        keymapChanged();
    if (stackingChanges)
        hold_.windowsChanged();
}

void X11WorkstationLock::recoverFromStateFile()
{
    if (options_.stateFile.empty())
        return;
    std::ifstream in(options_.stateFile);
    std::string word;
    while (in >> word) {
        if (word == "dock" || word == "desktop") {
            unsigned long window = 0;
            if (in >> std::hex >> window >> std::dec)
                (word == "dock" ? hiddenDocks_ : hiddenDesktops_).push_back(window);
        } else if (word == "ctrl-alt-del") {
            ctrlAltDelMasked_ = true;
        } else if (word == "session-exits") {
            sessionExitsTaken_ = true;
        } else if (word == "window-manager") {
            // window-manager <display> <pid> <start time>: the session's, as the killed agent knew it
            std::string display;
            X11Clients::Process process;
            if (in >> display >> std::dec >> process.pid >> process.started && display == DisplayString(display_.get()))
                hold_.clients().takeWindowManagerOver(process);
        } else if (word == "key") {
            // key <switch> <keysym> <keycode> <index>, in hex
            std::size_t which = 0;
            unsigned long key = 0;
            X11Keymap::RemovedSymbol place{};
            if (in >> std::hex >> which >> key >> place.keycode >> place.index >> std::dec && which < LockSwitchCount) {
                place.symbol = key;
                takenKeys_.push_back({static_cast<LockSwitch>(which), key, {place}});
            }
        }
    }
    in.close();
    restoreAll();
}

void X11WorkstationLock::writeStateFile() const
{
    if (options_.stateFile.empty())
        return;
    std::ostringstream out;
    out << std::hex;
    for (unsigned long window : hiddenDocks_)
        out << "dock " << window << '\n';
    for (unsigned long window : hiddenDesktops_)
        out << "desktop " << window << '\n';
    if (ctrlAltDelMasked_)
        out << "ctrl-alt-del\n";
    if (sessionExitsTaken_)
        out << "session-exits\n";
    for (const TakenKey& taken : takenKeys_)
        for (const X11Keymap::RemovedSymbol& place : taken.places)
            out << "key " << static_cast<std::size_t>(taken.which) << ' ' << taken.key << ' ' << place.keycode << ' '
                << place.index << '\n';
    writtenWindowManager_ = ending_ ? std::nullopt : hold_.clients().windowManager();
    if (writtenWindowManager_)
        out << std::dec << "window-manager " << DisplayString(display_.get()) << ' ' << writtenWindowManager_->pid << ' '
            << writtenWindowManager_->started << '\n';
    try {
        writeFileAtomically(options_.stateFile, out.str(), 0600);
    } catch (const std::exception& error) {
        // Without the file only the recovery after a crash is lost; the lock itself works.
        qCWarning(platformLog) << "lock state not written:" << error.what();
    }
}

} // namespace varnel
