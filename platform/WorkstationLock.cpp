#include "platform/WorkstationLock.h"

namespace varnel {

std::string_view lockSwitchName(LockSwitch which)
{
    static constexpr std::array<std::string_view, LockSwitchCount> names{
        "noAltTab",   "noAltEsc",  "noAltF4",       "noWinkeys",  "noCtrlAltDel", "noAppkey",
        "noCtrlEsc",  "noAltReturn", "noTaskbar",   "noDesktop",  "noStartbutton", "noTaskTray",
        "noTaskLinks", "noRButton", "KeyboardHook", "ShellHook", "ReplaceStartmenu", "noLeaveSession"};
    return names[static_cast<std::size_t>(which)];
}

} // namespace varnel
