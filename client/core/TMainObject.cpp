#include "client/core/TMainObject.h"

#include "common/Ident.h"
#include "common/IniFile.h"
#include "common/Ports.h"

#include <QDir>

namespace varnel {

namespace {

std::filesystem::path pathOf(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

QString text(const IniFile& ini, const char* section, const char* key)
{
    return QString::fromStdString(ini.readString(section, key, ""));
}

bool updateIni(const QString& path, const std::function<void(IniFile&)>& change)
{
    IniFile ini = IniFile::load(pathOf(path));
    change(ini);
    try {
        ini.save(pathOf(path));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TMainObject::TMainObject(QString programFolder)
    : programFolder_(std::move(programFolder))
{
}

QString TMainObject::clientIniPath() const
{
    return QDir(programFolder_).filePath(ClientIniName);
}

QString TMainObject::restoreIniPath() const
{
    return QDir(programFolder_).filePath(RestoreIniName);
}

QString TMainObject::debugLogPath() const
{
    return QDir(programFolder_).filePath(DebugLogName);
}

QString TMainObject::defaultLocalPath(const QString& programFolder)
{
    return QDir(programFolder).filePath("data") + '/';
}

QString TMainObject::NewIdent()
{
    return QString::fromStdString(newIdent());
}

bool TMainObject::LoadSettings()
{
    readClientIni(IniFile::load(pathOf(clientIniPath())));
    readRestoreIni(IniFile::load(pathOf(restoreIniPath())));
    if (!Register)
        ClientGUID = NewIdent();
    return Register && !SrvAddress.isEmpty() && !ClientSign.isEmpty();
}

void TMainObject::readClientIni(const IniFile& ini)
{
    SrvAddress = text(ini, "CONNECT", "SrvAddress");
    SrvPort = ini.readInteger("CONNECT", "SrvPort", DefaultBasePort);
    Register = ini.readBool("CONNECT", "Register", false);
    CtrlAltDel = ini.readBool("CONNECT", "CtrlAltDel", false);
    GroupSign = text(ini, "GROUP", "GroupSign");
    GroupGUID = text(ini, "GROUP", "GroupGUID");
    RoomSign = text(ini, "ROOM", "RoomSign");
    RoomGUID = text(ini, "ROOM", "RoomGUID");
    ClientSign = text(ini, "IDENT", "ClientSign");
    ClientGUID = text(ini, "IDENT", "ClientGUID");
    LOCALPATH = resolveLocalPath(text(ini, "LOCAL", "LOCALPATH"));
    ISDEBUG = ini.readBool("DEBUG", "ISDEBUG", false);
}

void TMainObject::readRestoreIni(const IniFile& ini)
{
    AutoRestore = ini.readBool("CONNECT", "AutoRestore", true);
    AutoReset = ini.readBool("CONNECT", "AutoReset", false);
    ConnectRestore = ini.readBool("CONNECT", "ConnectRestore", true);
    Default = ini.readBool("CONNECT", "Default", true);
}

QString TMainObject::resolveLocalPath(const QString& configured) const
{
    if (configured.isEmpty())
        return defaultLocalPath(programFolder_);
    // A relative folder lies below the program folder, as everything else of the agent does.
    QString folder = QDir(programFolder_).filePath(configured);
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

bool TMainObject::updateClientIni(const std::function<void(IniFile&)>& change) const
{
    return updateIni(clientIniPath(), change);
}

bool TMainObject::updateRestoreIni(const std::function<void(IniFile&)>& change) const
{
    return updateIni(restoreIniPath(), change);
}

} // namespace varnel
