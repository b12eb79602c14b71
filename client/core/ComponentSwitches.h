#pragma once
// The workstation-lock component's key and desktop switches, in the order a restriction profile
// lists them (positions 0 to 13 of its flags), which is also the order in which a profile and a
// lesson clear them before they set their own.
#include "platform/WorkstationLock.h"

#include <array>

namespace varnel::client {

inline constexpr std::array<LockSwitch, 14> ComponentSwitches{
    LockSwitch::AltTab,      LockSwitch::AltEsc,   LockSwitch::AltF4,     LockSwitch::WinKeys,    LockSwitch::CtrlAltDel,
    LockSwitch::AppKey,      LockSwitch::CtrlEsc,  LockSwitch::AltReturn, LockSwitch::Taskbar,    LockSwitch::Desktop,
    LockSwitch::StartButton, LockSwitch::TaskTray, LockSwitch::TaskLinks, LockSwitch::RightButton,
};

} // namespace varnel::client
