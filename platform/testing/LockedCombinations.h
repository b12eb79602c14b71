#pragma once
// Tests only: for every key-combination switch of the workstation lock, the keys a person presses
// to use the combination it locks (keysyms, pressed in order and released in reverse).
#include "platform/WorkstationLock.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <initializer_list>

namespace varnel::testing {

struct LockedCombination {
    LockSwitch lock;
    std::initializer_list<unsigned long> keys;
};

inline const LockedCombination lockedCombinations[] = {
    {LockSwitch::AltTab, {XK_Alt_L, XK_Tab}},
    {LockSwitch::AltTab, {XK_Alt_L, XK_Shift_L, XK_Tab}},
    {LockSwitch::AltEsc, {XK_Alt_L, XK_Escape}},
    {LockSwitch::AltF4, {XK_Alt_L, XK_F4}},
    {LockSwitch::WinKeys, {XK_Super_L, XK_e}},
    {LockSwitch::CtrlAltDel, {XK_Control_L, XK_Alt_L, XK_Delete}},
    {LockSwitch::AppKey, {XK_Menu}},
    {LockSwitch::CtrlEsc, {XK_Control_L, XK_Escape}},
    {LockSwitch::AltReturn, {XK_Alt_L, XK_Return}},
    {LockSwitch::ShellHook, {XF86XK_AudioMute}},
    {LockSwitch::ShellHook, {XF86XK_Mail}},
};

} // namespace varnel::testing
