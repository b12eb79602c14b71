#include "common/ClientIni.h"

#include "common/IniFile.h"

namespace varnel {

ClientIni ClientIni::read(const IniFile& ini, int defaultBasePort)
{
    ClientIni settings;
    settings.SrvAddress = ini.readString("CONNECT", "SrvAddress", "");
    settings.SrvPort = ini.readInteger("CONNECT", "SrvPort", defaultBasePort);
    settings.Register = ini.readBool("CONNECT", "Register", false);
    settings.ClientSign = ini.readString("IDENT", "ClientSign", "");
    settings.ClientGUID = ini.readString("IDENT", "ClientGUID", "");
    settings.GroupSign = ini.readString("GROUP", "GroupSign", "");
    settings.GroupGUID = ini.readString("GROUP", "GroupGUID", "");
    settings.RoomSign = ini.readString("ROOM", "RoomSign", "");
    settings.RoomGUID = ini.readString("ROOM", "RoomGUID", "");
    settings.LOCALPATH = ini.readString("LOCAL", "LOCALPATH", "");
    return settings;
}

ClientIni ClientIni::load(const std::filesystem::path& file, int defaultBasePort)
{
    return read(IniFile::load(file), defaultBasePort);
}

std::string ClientIni::dataFolder(const std::string& configured, const std::filesystem::path& programFolder)
{
    std::string folder = (programFolder / (configured.empty() ? std::string("data") : configured)).string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace varnel
