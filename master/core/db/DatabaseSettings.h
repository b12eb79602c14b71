#pragma once
// Where the master's database is: the embedded SQLite file or a PostgreSQL server.
#include <QString>

namespace varnel::master::db {

inline const QString LocalServerType = QStringLiteral("ADS_LOCAL_SERVER");
inline const QString RemoteServerType = QStringLiteral("ADS_REMOTE_SERVER");
inline const QString InternetServerType = QStringLiteral("ADS_AIS_SERVER");
inline const QString SqliteFileName = QStringLiteral("TABLARO.sqlite");

// Filled from the central object's settings, where their defaults are declared.
struct DatabaseSettings {
    QString ServerType;   // empty counts as the local server
    QString DataBaseDir;  // folder of the SQLite file
    QString host;
    int port = 0;
    QString name;
    QString user;
    QString passwordFile; // a file readable only by its owner; its first line is the password

    // True for the two server types that reach a database server.
    bool usesServer() const { return ServerType == RemoteServerType || ServerType == InternetServerType; }
};

} // namespace varnel::master::db
