#pragma once
// The client agent's central object: its settings from "VarnelClient.ini" and "VarnelRestore.ini"
// and the state of the running lesson task. Created once by the program and handed to every part.
#include "common/ClientFiles.h"

#include <QString>

#include <functional>

namespace varnel {
class IniFile;
} // namespace varnel

namespace varnel::client {

// File names of the client agent, in its program folder and its data folder (the settings file
// itself is ClientIni::FileName).
inline constexpr const char* RestoreIniName = ClientFiles::RestoreSettings;
inline constexpr const char* DebugLogName = ClientFiles::DebugLog;
inline constexpr const char* RestrictionFileName = ClientFiles::Restrictions;
inline constexpr const char* StartProfileFileName = ClientFiles::StartProfile;

class TMainObject {
public:
    // `programFolder` holds the two INI files and the debug log.
    explicit TMainObject(QString programFolder);

    // Reads both INI files into the fields. An unregistered client gets a fresh `ClientGUID` in
    // memory only, so a later registration uses a new ident. True exactly when the client is
    // registered and both `SrvAddress` and `ClientSign` are filled.
    bool LoadSettings();

    // A new ident text, or an empty text when the system cannot make one.
    static QString NewIdent();

    // The data folder used when "VarnelClient.ini" names none: a folder below the program folder.
    static QString defaultLocalPath(const QString& programFolder);

    // Reads, changes and writes back one of the two INI files (written to a temporary file and
    // renamed). Returns false when the file cannot be written; the old file then stays.
    bool updateClientIni(const std::function<void(IniFile&)>& change) const;
    bool updateRestoreIni(const std::function<void(IniFile&)>& change) const;

    QString programFolder() const { return programFolder_; }
    QString clientIniPath() const;
    QString restoreIniPath() const;
    QString debugLogPath() const;
    // `LOCALPATH` + name: a file of the data folder.
    QString dataFile(const QString& name) const { return LOCALPATH + name; }
    // The stored reply of the master: `LOCALPATH` + `ClientGUID` + ".dat".
    QString replyFilePath() const { return dataFile(ClientGUID + ".dat"); }

    // Settings, in the order the system keeps them.
    QString ClientSign;
    QString ClientGUID;
    QString GroupSign;
    QString GroupGUID;
    QString RoomSign;
    QString RoomGUID;
    QString SrvAddress;
    int SrvPort = 0;
    bool Register = false;
    int jpegQuality = 0;
    bool CtrlAltDel = false;
    bool ConnectRestore = false;
    bool AutoReset = false;
    bool AutoRestore = false;
    bool Default = false;
    // The data folder; always ends in a '/', so file names are appended directly.
    QString LOCALPATH;
    bool ISDEBUG = false;

    // The running lesson task.
    bool taskActive = false;
    QString lessonId;
    QString lessonFolder;
    QString className;
    QString lastName;
    QString firstName;
    QString instructionFileName;
    QString worksheetFileName;
    bool freeWorksheet = false;
    QString freeWorksheetPath;

private:
    void readClientIni(const IniFile& ini);
    void readRestoreIni(const IniFile& ini);

    QString programFolder_;
};

} // namespace varnel::client
