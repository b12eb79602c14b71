#include "launcher/TMainObject.h"

#include "common/IniFile.h"
#include "common/Ports.h"
#include "platform/FileNameResolver.h"
#include "platform/SecretFile.h"

#include <QDir>
#include <QFile>

namespace varnel {

namespace {

std::filesystem::path native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString text(const IniFile& ini, const char* section, const char* key)
{
    return QString::fromStdString(ini.readString(section, key, ""));
}

} // namespace

TMainObject::TMainObject(const QString& home) : m_home(home)
{
    LoadSettings();
}

QString TMainObject::clientIniPath() const
{
    return QString::fromStdString(resolveFileName(native(m_home), ClientIniName.toStdString()).string());
}

QString TMainObject::signingKeyPath() const
{
    return QFile::decodeName(CodeSignature::trustedKeyFile(native(m_home)).c_str());
}

void TMainObject::LoadSettings()
{
    const IniFile ini = IniFile::load(native(clientIniPath()));
    SrvAddress = text(ini, "CONNECT", "SrvAddress");
    SrvPort = ini.readInteger("CONNECT", "SrvPort", DefaultBasePort);
    Register = ini.readBool("CONNECT", "Register", false);
    GroupSign = text(ini, "GROUP", "GroupSign");
    GroupGUID = text(ini, "GROUP", "GroupGUID");
    RoomSign = text(ini, "ROOM", "RoomSign");
    RoomGUID = text(ini, "ROOM", "RoomGUID");
    ClientSign = text(ini, "IDENT", "ClientSign");
    ClientGUID = text(ini, "IDENT", "ClientGUID");
    VALUE0 = ini.readBool("OTHER", "VALUE0", false);
    // As the agent reads it: a relative folder lies below the program folder, the default is "data".
    const QString configured = text(ini, "LOCAL", "LOCALPATH");
    LOCALPATH = QDir(m_home).filePath(configured.isEmpty() ? QStringLiteral("data") : configured);
    if (!LOCALPATH.endsWith(QLatin1Char('/')))
        LOCALPATH += QLatin1Char('/');
}

FtpAccountSettings TMainObject::LoadFtpAccount() const
{
    const std::filesystem::path file = resolveFileName(native(m_home), FtpAccountFileName.toStdString());
    const IniFile ini = IniFile::parse(readSecretFile(file, 0));
    return {text(ini, "FTP", "User"), text(ini, "FTP", "Password")};
}

} // namespace varnel
