#pragma once
// Where the update server's settings come from: the ports of the central object and section FTP
// of "VarnelMaster.INI":
//   FtpUser          the account's user name (default "varnel")
//   FtpPasswordFile  the file that holds its password, readable by its owner only
//                    (default <home>/VarnelMaster.ftppass)
//   FtpWrite         1 lets the account upload, delete and rename (default 0: read only)
// The folder served is <home>/Upload; the log is <home>/FTPLog.txt.
#include "master/core/ftp/FtpServerSettings.h"

#include <QString>

namespace varnel::master {

class TMainObject;

inline constexpr char FtpSection[] = "FTP";
inline const QString FtpPasswordFileName = QStringLiteral("VarnelMaster.ftppass");
inline const QString FtpLogFileName = QStringLiteral("FTPLog.txt");
inline const QString UploadFolderName = QStringLiteral("Upload");

// The settings as the central object and its INI file give them. When the password cannot be
// read, the password stays empty (no sign-in is accepted) and `problem` says why.
FtpServerSettings loadFtpServerSettings(const TMainObject& main, QString* problem = nullptr);

// Stores the account's password in its owner-only file; throws std::runtime_error.
void saveFtpPassword(const TMainObject& main, const QString& password);

} // namespace varnel::master
