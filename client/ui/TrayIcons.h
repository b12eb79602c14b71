#pragma once
// The program's three notification-area icons, "ICON", "NOCONNECT" and "LOSTCONNECT", drawn at
// 16 by 16 pixels.
#include "client/core/TrayState.h"

#include <QIcon>

namespace varnel::client {

QIcon trayIcon(TrayIconName name);

} // namespace varnel::client
