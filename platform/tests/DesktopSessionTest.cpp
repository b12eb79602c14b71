#include "platform/DesktopSession.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace varnel;

TEST(DesktopSession, WaylandSessionsAreToldFromTheirEnvironment)
{
    struct Case {
        std::map<std::string, std::string> environment;
        DesktopSessionKind kind;
    };
    const Case cases[] = {
        {{{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, DesktopSessionKind::X11},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, DesktopSessionKind::Wayland},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, DesktopSessionKind::Wayland},
        {{{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}}, DesktopSessionKind::X11},
        {{{"XDG_SESSION_TYPE", ""}, {"WAYLAND_DISPLAY", ""}}, DesktopSessionKind::X11},
        {{}, DesktopSessionKind::X11},
    };
    for (const Case& c : cases) {
        const auto lookup = [&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(desktopSessionKind(lookup), c.kind) << c.environment.size();
    }
}
