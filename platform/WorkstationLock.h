#pragma once
// The workstation lock of a pupil PC: key combinations, mouse button, desktop parts and the
// whole keyboard locked for the whole desktop. Each switch takes effect at once and is released
// when cleared; `restoreAll` releases everything.
#include "platform/Result.h"

#include <array>
#include <string_view>

namespace varnel {

enum class LockSwitch : int {
    AltTab,
    AltEsc,
    AltF4,
    WinKeys,
    CtrlAltDel,
    AppKey,
    CtrlEsc,
    AltReturn,
    Taskbar,
    Desktop,
    StartButton,
    TaskTray,
    TaskLinks,
    RightButton,
    KeyboardHook,   // every key swallowed
    ShellHook,      // the multimedia and application-command keys swallowed
    ReplaceStartMenu, // the agent's start menu stands in for the desktop's: its panels are hidden
    // The keys that leave the session (console switching, ending the desktop). They are locked
    // while this switch, the keyboard hook or Ctrl+Alt+Del is on; the lock screen sets it.
    LeaveSession,
};

inline constexpr std::size_t LockSwitchCount = 18;

// The switch's name as the profile application knows it ("noAltTab", ..., "KeyboardHook",
// "noLeaveSession").
std::string_view lockSwitchName(LockSwitch which);

class WorkstationLock {
public:
    virtual ~WorkstationLock() = default;

    // Switches one lock on or off; fails when it could not take full effect (the caller goes on).
    virtual Result setSwitch(LockSwitch which, bool on) = 0;
    virtual bool isOn(LockSwitch which) const = 0;
    // Releases everything the switches locked.
    virtual void restoreAll() = 0;
};

} // namespace varnel
