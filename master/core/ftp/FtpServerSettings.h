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
    QString password;                            // used when no password file is named
    QString passwordFile;                        // read at every sign-in, so a new password needs no restart
    bool allowWrite = false;                     // STOR, APPE, DELE, MKD, RMD, RNFR/RNTO
    int dataTimeoutMs = 10000;                   // opening a data connection, and silence during a transfer

    // The password in force: the first line of `passwordFile` (readable by its owner only) when
    // one is named, else `password`. Empty, with `problem` set, when the file cannot be read.
    QString currentPassword(QString* problem = nullptr) const;
};

} // namespace varnel::master
