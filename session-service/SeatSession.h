#pragma once
// One session of logind as the session service sees it: who, where, which display.
#include <QString>

namespace varnel::session {

struct SeatSession {
    QString id;           // logind's session id ("3", "c1")
    QString objectPath;   // its object on the system bus
    QString userName;
    uint uid = 0;
    QString seat;
    QString display;      // the X display (":0"), empty for other sessions
    QString type;         // "x11", "wayland", "tty", ...
    QString sessionClass; // "user", "greeter", ...
    QString state;        // "online", "active", "closing"
    bool remote = false;
    uint leader = 0;      // the session's first process

    // A pupil's desktop the agent can serve: a local X11 session of a user (not the display
    // manager's greeter) on `seatName`, not closing.
    bool isServedOn(const QString& seatName) const
    {
        return seat == seatName && type == QLatin1String("x11") && sessionClass == QLatin1String("user")
            && !display.isEmpty() && !remote && state != QLatin1String("closing");
    }
};

} // namespace varnel::session
