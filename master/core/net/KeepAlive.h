#pragma once
// TCP keepalive for the command connections. A pupil PC that vanishes without closing its
// connection (power cut, cable pulled) is otherwise noticed only at the next write, which on the
// command port never comes; with keepalive the kernel finds the dead peer within about two
// minutes and the connection's drop signs the PC out.
#include <QtGlobal>

namespace varnel::master::net {

struct KeepAliveTimes {
    int idleSeconds = 60;     // silence before the first probe
    int intervalSeconds = 10; // between unanswered probes
    int probes = 6;           // unanswered probes until the connection counts as dead
};

// Switches keepalive on for the socket with these times; false when the system refused.
bool enableKeepAlive(qintptr socketDescriptor, const KeepAliveTimes& times = {});

} // namespace varnel::master::net
