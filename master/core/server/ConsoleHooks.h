#pragma once
// What the request workers ask of the classroom console while its window exists.
#include <QString>

namespace varnel::master {

class ConsoleHooks {
public:
    virtual ~ConsoleHooks() = default;
    // Marks the console's clients online or offline from CONNECTED after `clientIdent` signed in.
    virtual void RefreshOnlineState(const QString& clientIdent) = 0;
    // Sends the client its stored restrictions again (through the outgoing command queue).
    virtual void ReapplyClient(const QString& clientIdent) = 0;
    // The PC at `address` went offline: its rows lose their Windows user and show the offline image.
    virtual void MarkAddressOffline(const QString& address) = 0;
};

} // namespace varnel::master
