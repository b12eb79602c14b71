#pragma once
// The master's update server: serves the "Upload" folder over FTP to the launchers of the pupil
// PCs, one account, event-driven on the main thread.
#include "master/core/ftp/FtpServerSettings.h"

#include <QObject>
#include <QTcpServer>

namespace varnel::master {

class FtpLog;

class FtpServer : public QObject {
    Q_OBJECT
public:
    FtpServer(FtpServerSettings settings, FtpLog& log, QObject* parent = nullptr);

    // Starts listening on the control port; false (with the reason in `error`) when it cannot.
    bool start(QString* error = nullptr);
    void stop();
    quint16 port() const { return m_listener.serverPort(); }

private:
    void acceptConnections();

    FtpServerSettings m_settings;
    FtpLog& m_log;
    QTcpServer m_listener;
};

} // namespace varnel::master
