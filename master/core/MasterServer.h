#pragma once
// One of the master's listening servers (stream intake, command server, FTP server). Start-up
// activates them in a fixed order only after the database is open and a teacher has signed in;
// the main window deactivates them when it closes.
#include "master/core/MasterPorts.h"

#include <QString>
#include <memory>

namespace varnel::master {

class MasterServer {
public:
    virtual ~MasterServer() = default;
    virtual QString name() const = 0;
    // Starts listening on its port of `ports`; throws std::runtime_error with a readable message.
    virtual void activate(const MasterPorts& ports) = 0;
    virtual void deactivate() = 0;
    // Open client connections, for the main window's "Clients" box (only the command server has any).
    virtual int connectionCount() const { return 0; }
};

// The servers in their start order. An empty slot is a server not built into this program.
struct MasterServerSet {
    std::unique_ptr<MasterServer> ImageServer; // stream intake, P+4
    std::unique_ptr<MasterServer> IPServer;    // command server, P
    std::unique_ptr<MasterServer> FtpServer;   // FTP update server, P+3 (data P+2)
};

class TMainObject;

// Makes the master's servers for this central object (MasterServers.cpp: each server module adds
// its line there).
MasterServerSet createMasterServers(TMainObject& main);

} // namespace varnel::master
