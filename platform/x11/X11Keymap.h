#pragma once
// Changes the workstation lock makes to the X server's keyboard map (XKB) while a lock is on,
// for every keyboard of the seat (the core keyboard's map, which the server hands on to each
// keyboard device).
//
// The keys that leave the session: the X server switches to a text console (Ctrl+Alt+F1..F12)
// or ends itself (Ctrl+Alt+Backspace) through actions of its keyboard map, before any grab is
// looked at, so no grab can lock them. Taking those actions (SwitchScreen, Terminate) out of the
// map does, at once and only while the lock is on. The server's own options (DontVTSwitch,
// DontZap in an xorg.conf snippet) would lock them for every session and for good, take effect
// only when the X server starts again, and could not follow the lock; so the keymap it is.
// The actions come back as the server derives them from the map's own rules (its compat map),
// as it did when the map was loaded.
//
// Single keys that another program has grabbed already: the key's symbol is taken out of the
// map (with it the server drops the key's actions), so the key gives nothing to anyone, and the
// symbol is put back afterwards.
#include <vector>

struct _XDisplay;

namespace varnel {

class X11Keymap {
public:
    // A symbol taken out of the map: where it stood.
    struct RemovedSymbol {
        unsigned keycode;
        int index; // among the key's symbols (group by group, level by level)
        unsigned long symbol; // a KeySym
    };

    // False for `available` when the server has no XKB.
    explicit X11Keymap(_XDisplay* display);

    bool available() const { return available_; }
    // The event type of XKB's events (XkbMapNotify, XkbNewKeyboardNotify), for the caller's loop.
    int eventBase() const { return eventBase_; }
    // Asks for the events that tell of a new or changed keymap (another program may load one).
    void watchChanges() const;

    // How many console-switch and server-terminate actions the map holds now.
    int sessionExitActions() const;
    // Takes every such action out; false when the map could not be read or changed.
    bool takeOutSessionExits() const;
    // Lets the server derive every key's actions again from the map's rules.
    bool deriveActionsAgain() const;

    // Takes `symbol` out wherever it stands; the places (empty when it stands nowhere, or on failure).
    std::vector<RemovedSymbol> takeOutSymbol(unsigned long symbol) const;
    // Puts symbols back where they stood, where the place is still empty.
    bool putBack(const std::vector<RemovedSymbol>& removed) const;

private:
    _XDisplay* display_;
    bool available_ = false;
    int eventBase_ = 0;
};

} // namespace varnel
