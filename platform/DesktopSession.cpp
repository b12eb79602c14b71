#include "platform/DesktopSession.h"

#include <string_view>

namespace varnel {

DesktopSessionKind desktopSessionKind(const EnvironmentLookup& environment)
{
    const char* type = environment("XDG_SESSION_TYPE");
    if (type && *type)
        return std::string_view(type) == "wayland" ? DesktopSessionKind::Wayland : DesktopSessionKind::X11;
    const char* wayland = environment("WAYLAND_DISPLAY");
    return wayland && *wayland ? DesktopSessionKind::Wayland : DesktopSessionKind::X11;
}

} // namespace varnel
