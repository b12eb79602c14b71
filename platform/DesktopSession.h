#pragma once
// Which kind of graphical session a program of the pupil's desktop runs in, as the session's
// environment tells. The workstation lock works through X11: in a Wayland session its grabs and
// hidden panels would reach only the programs that run through XWayland, so such a session
// cannot be locked.
#include <cstdlib>
#include <functional>

namespace varnel {

enum class DesktopSessionKind { X11, Wayland };

using EnvironmentLookup = std::function<const char*(const char* name)>;

// Wayland when XDG_SESSION_TYPE is "wayland" or, without it, when WAYLAND_DISPLAY is set.
DesktopSessionKind desktopSessionKind(const EnvironmentLookup& environment = &std::getenv);

} // namespace varnel
