#include "client/core/TMainObject.h"

#include "client/core/ClientLogging.h"
#include "common/ClientIni.h"
#include "common/Ident.h"
#include "common/IniFile.h"

#include <QDir>

namespace varnel::client {

namespace {

std::filesystem::path pathOf(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

bool updateIni(const QString& path, const std::function<void(IniFile&)>& change)
{
    IniFile ini = IniFile::load(pathOf(path));
    change(ini);
    try {
        ini.save(pathOf(path));
        return true;
    } catch (const std::exception& error) {
        qCWarning(clientLog) << "settings not written:" << error.what();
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
    return QDir(programFolder_).filePath(ClientIni::FileName);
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
    return QString::fromStdString(ClientIni::dataFolder("", pathOf(programFolder)));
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
    const ClientIni shared = ClientIni::read(ini);
    SrvAddress = QString::fromStdString(shared.SrvAddress);
    SrvPort = shared.SrvPort;
    Register = shared.Register;
    CtrlAltDel = ini.readBool("CONNECT", "CtrlAltDel", false);
    GroupSign = QString::fromStdString(shared.GroupSign);
    GroupGUID = QString::fromStdString(shared.GroupGUID);
    RoomSign = QString::fromStdString(shared.RoomSign);
    RoomGUID = QString::fromStdString(shared.RoomGUID);
    ClientSign = QString::fromStdString(shared.ClientSign);
    ClientGUID = QString::fromStdString(shared.ClientGUID);
    LOCALPATH = QString::fromStdString(shared.dataFolder(pathOf(programFolder_)));
    ISDEBUG = ini.readBool("DEBUG", "ISDEBUG", false);
}

void TMainObject::readRestoreIni(const IniFile& ini)
{
    AutoRestore = ini.readBool("CONNECT", "AutoRestore", true);
    AutoReset = ini.readBool("CONNECT", "AutoReset", false);
    ConnectRestore = ini.readBool("CONNECT", "ConnectRestore", true);
    Default = ini.readBool("CONNECT", "Default", true);
}

bool TMainObject::updateClientIni(const std::function<void(IniFile&)>& change) const
{
    return updateIni(clientIniPath(), change);
}

bool TMainObject::updateRestoreIni(const std::function<void(IniFile&)>& change) const
{
    return updateIni(restoreIniPath(), change);
}

} // namespace varnel::client
