#pragma once
// What the notification-area icon shows: one of the program's three icons and a tip.
#include <QString>

namespace varnel::client {

enum class TrayIconName { Icon, NoConnect, LostConnect };

struct TrayState {
    TrayIconName icon = TrayIconName::Icon;
    QString tip;

    bool operator==(const TrayState&) const = default;

    static TrayState active() { return {TrayIconName::Icon, QStringLiteral("Varnel - Aktiv!")}; }
    static TrayState connectionDropped()
    {
        return {TrayIconName::NoConnect, QStringLiteral("Varnel - Keine Serververbindung")};
    }
    // A failed sign-in attempt; the icon alternates between attempts.
    static TrayState attemptFailed(bool blink)
    {
        return {blink ? TrayIconName::LostConnect : TrayIconName::NoConnect,
                QStringLiteral("Varnel - Keine Verbindung zum Server!")};
    }
};

// The resource name of an icon: "ICON", "NOCONNECT" or "LOSTCONNECT".
inline QString trayIconResourceName(TrayIconName icon)
{
    switch (icon) {
    case TrayIconName::NoConnect:
        return QStringLiteral("NOCONNECT");
    case TrayIconName::LostConnect:
        return QStringLiteral("LOSTCONNECT");
    case TrayIconName::Icon:
        break;
    }
    return QStringLiteral("ICON");
}

} // namespace varnel::client
