#pragma once
// The workstation lock on an X11 desktop. Key combinations are grabbed on the root window for
// every variant of the lock modifiers (Caps, Num and Scroll Lock), so they reach no program; the
// right mouse button is grabbed the same way; taskbar, tray, start button and task links hide the
// panels (the EWMH dock windows), and so does the agent's replacement start menu, whose own start
// button stands in for them; the desktop switch hides the desktop windows; the keyboard hook
// grabs the whole keyboard; Ctrl+Alt+Del also masks systemd's ctrl-alt-del target.
//
// While the keyboard hook, Ctrl+Alt+Del or LeaveSession is on, the keys that leave the session
// (console switching, ending the X server) are taken out of the keyboard map (X11Keymap); they
// are taken out again whenever another program loads a keymap meanwhile. A single key (Windows,
// menu or media key) that another program has grabbed already is taken out of the keyboard map
// while its switch is on; where that fails too, the agent's log says so as a warning.
//
// Window managers grab some combinations themselves (openbox and xfwm4 Alt+Tab and Alt+F4), and
// X gives a combination to one client only. Where the window manager holds one, the lock grabs the
// combination's modifier key instead (every key of Alt, or of Ctrl): while it is held down the
// keyboard belongs to the lock, so the rest of the combination reaches neither the window manager
// nor a program. Programs then get no shortcuts with that modifier while such a lock is on.
//
// While the keyboard lock is on, and while a lock screen is kept (keepLockScreen), X11LockHold
// keeps the grabs and the lock screen whole and on top against other programs, disconnects the
// pupil's programs that keep them away, and says through `lockEffectChanged` when a lock has not
// taken full effect within a second.
//
// Hidden windows, the mask and the keyboard map's changes are written to a state file, so a new
// instance after a crash of the old one shows the panels again, lifts the mask and gives the
// keys back. Grabs end with the X connection anyway. The state file also keeps the window manager
// the session started with (X11Clients) until a clean end, so an agent started again on the same
// display after the pupil ended the last one does not take a program that took the window
// manager's place meanwhile for the window manager.
#include "platform/SystemdCtrlAltDel.h"
#include "platform/WorkstationLock.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/X11LockHold.h"

#include <QObject>

#include <bitset>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace varnel {

class X11WorkstationLock : public QObject, public WorkstationLock {
    Q_OBJECT
public:
    struct Options {
        std::string display;                   // empty: $DISPLAY
        std::filesystem::path stateFile;       // empty: no crash recovery
        const SystemdCtrlAltDel* ctrlAltDel = nullptr; // none: Ctrl+Alt+Del is only grabbed on X
        std::optional<uid_t> pupil;            // whose programs may be disconnected (X11Clients); none: nobody's
    };

    // Opens the display and undoes what a crashed earlier instance left behind.
    // Throws std::runtime_error when the display cannot be opened.
    explicit X11WorkstationLock(Options options, QObject* parent = nullptr);
    // Releases everything.
    ~X11WorkstationLock() override;

    Result setSwitch(LockSwitch which, bool on) override;
    bool isOn(LockSwitch which) const override { return on_[static_cast<std::size_t>(which)]; }
    void restoreAll() override;

    // Keeps `window` (the lock screen, a top-level window of any connection of this process, on
    // the server already) whole over the screen and above every other window, and holds keyboard
    // and pointer for it; 0 lets go.
    void keepLockScreen(unsigned long window);
    // Whether keyboard and pointer are held for the lock screen.
    bool holdsLockScreenInput() const { return hold_.holdsKeyboard() && hold_.holdsPointer(); }

signals:
    // False when the keyboard lock or the lock screen has not taken full effect within a second
    // (another program holds the keyboard or the pointer, or covers the lock screen, and could
    // not be disconnected); true when it later has, or when that lock is lifted. Only changes are
    // signalled.
    void lockEffectChanged(bool fullEffect);
    // Another program destroyed the kept lock screen: its maker makes a new window and hands it
    // over with keepLockScreen.
    void lockScreenLost();

private:
    struct Combination;
    enum class WindowKind { Dock, Desktop };

    bool applyKeys(LockSwitch which, bool grab);
    bool grabCombination(const Combination& combination, bool grab);
    unsigned leadingModifier(const Combination& combination) const;
    bool holdModifier(LockSwitch which, unsigned modifier, bool hold);
    bool grabModifierKeys(unsigned modifier, bool grab);
    bool applyRightButton(bool grab);
    bool applyKeyboardGrab(bool grab);
    bool takeKeyOut(LockSwitch which, unsigned long key);
    bool putKeysBack(LockSwitch which);
    bool locksLeavingTheSession() const;
    bool updateSessionExits();
    void keymapChanged();
    bool applyCtrlAltDelMask(bool masked);
    bool hidesPanels() const;
    void updateHiddenWindows();
    void hideWindows(WindowKind kind);
    void showWindows(WindowKind kind);
    void hideIfLocked(unsigned long window);
    bool hasType(unsigned long window, WindowKind kind) const;
    bool isMapped(unsigned long window) const;
    std::vector<unsigned long> candidateWindows() const;
    void recoverFromStateFile();
    void keepWindowManagerForTheNextAgent();
    void writeStateFile() const;
    void drainEvents();
    std::vector<unsigned> lockModifierVariants() const;

    // A single key taken out of the keyboard map for a switch, and where it stood.
    struct TakenKey {
        LockSwitch which;
        unsigned long key;
        std::vector<X11Keymap::RemovedSymbol> places;
    };

    Options options_;
    X11Display display_;
    X11Keymap keymap_;
    bool sessionExitsTaken_ = false;
    std::vector<TakenKey> takenKeys_;
    unsigned long root_ = 0;
    unsigned altMask_ = 0;
    std::bitset<LockSwitchCount> on_;
    std::vector<unsigned long> hiddenDocks_;
    std::vector<unsigned long> hiddenDesktops_;
    bool ctrlAltDelMasked_ = false;
    // Modifier masks whose keys the lock holds in place of combinations the window manager
    // holds, with the switches that need each.
    std::map<unsigned, std::bitset<LockSwitchCount>> heldModifiers_;
    QSocketNotifier* events_ = nullptr;
    X11LockHold hold_;
    bool ending_ = false;
    mutable std::optional<X11Clients::Process> writtenWindowManager_;
};

} // namespace varnel
