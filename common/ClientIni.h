#pragma once
// The part of "VarnelClient.ini" that the client agent, the launcher and the firewall service all
// read: the master's address and port, the registration, the client's, room's and group's
// idents, and the data folder. One reader, so the three programs agree on keys and defaults.
#include "common/ClientFiles.h"
#include "common/Ports.h"

#include <filesystem>
#include <string>

namespace varnel {

class IniFile;

struct ClientIni {
    static constexpr const char* FileName = ClientFiles::Settings;

    std::string SrvAddress;
    int SrvPort = DefaultBasePort;
    bool Register = false;
    std::string ClientSign;
    std::string ClientGUID;
    std::string GroupSign;
    std::string GroupGUID;
    std::string RoomSign;
    std::string RoomGUID;
    // LOCALPATH as written in the file; `dataFolder` turns it into the folder.
    std::string LOCALPATH;

    // A missing key gives its default: empty texts, not registered, and `defaultBasePort` for
    // SrvPort (the programs differ there).
    static ClientIni read(const IniFile& ini, int defaultBasePort = DefaultBasePort);
    static ClientIni load(const std::filesystem::path& file, int defaultBasePort = DefaultBasePort);

    // The data folder: a relative LOCALPATH lies below the program folder, a missing or empty one
    // is "data" there; the result always ends with "/", so file names append directly.
    static std::string dataFolder(const std::string& configured, const std::filesystem::path& programFolder);
    std::string dataFolder(const std::filesystem::path& programFolder) const
    {
        return dataFolder(LOCALPATH, programFolder);
    }
};

} // namespace varnel
