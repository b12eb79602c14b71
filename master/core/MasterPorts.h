#pragma once
// The master's ports, all derived from the base port P (setting TCPIPPort).
#include "common/Ports.h"

namespace varnel::master {

struct MasterPorts {
    int IPServer = 0;    // P: the command server
    int IPClient = 0;    // P+1: the clients' command port
    int FtpData = 0;     // P+2
    int FtpServer = 0;   // P+3
    int ImageServer = 0; // P+4: the stream intake
    int LessonPort = 0;  // P+9: the clients' lesson port

    static MasterPorts from(int basePort)
    {
        return {portFor(basePort, PortOffset::MasterCommand), portFor(basePort, PortOffset::ClientCommand),
            portFor(basePort, PortOffset::FtpData), portFor(basePort, PortOffset::Ftp),
            portFor(basePort, PortOffset::Image), portFor(basePort, PortOffset::Lesson)};
    }
};

} // namespace varnel::master
