#pragma once
// What the update server needs from the master's settings.
#include <QHostAddress>
#include <QString>

namespace varnel::master {

struct FtpServerSettings {
    QString homeFolder;                          // the "Upload" folder served as "/"
    QHostAddress listenAddress = QHostAddress::Any;
    quint16 port = 0;                            // FtpPort, P+3
    quint16 dataPort = 0;                        // FtpDataPort, P+2: source port of active data connections
    QString userName;                            // the one account
    QString password;
    bool allowWrite = false;                     // STOR, APPE, DELE, MKD, RMD, RNFR/RNTO
    int dataTimeoutMs = 10000;                   // opening a data connection, and silence during a transfer
};

} // namespace varnel::master
