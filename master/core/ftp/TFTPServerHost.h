#pragma once
// The update server as one of the master's servers: its log "FTPLog.txt" begins when the main
// window makes it, and it listens on P+3 (active data connections from P+2) once start-up
// activates it, with the account and switches of section FTP (FtpSettings.h).
#include "master/core/MasterServer.h"
#include "master/core/ftp/FtpLog.h"

#include <memory>

namespace varnel::master {

class FtpServer;
class TMainObject;

class TFTPServerHost : public MasterServer {
public:
    explicit TFTPServerHost(TMainObject& main);
    ~TFTPServerHost() override;

    QString name() const override { return QStringLiteral("FTP"); }
    // Throws std::runtime_error when the port cannot be opened; a missing password only keeps
    // every sign-in out (and is logged).
    void activate(const MasterPorts& ports) override;
    void deactivate() override;

    FtpServer* server() const { return m_server.get(); }

private:
    TMainObject& m_main;
    FtpLog m_log;
    std::unique_ptr<FtpServer> m_server;
};

} // namespace varnel::master
