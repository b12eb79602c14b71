#include "launcher/TMainObject.h"

#include "common/IniFile.h"
#include "platform/FileNameResolver.h"
#include "platform/NativePath.h"
#include "platform/SecretFile.h"

#include <QFile>

namespace varnel::launcher {

namespace {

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
    return QString::fromStdString(resolveFileName(nativePath(m_home), ClientIniName.toStdString()).string());
}

QString TMainObject::signingKeyPath() const
{
    return QFile::decodeName(CodeSignature::trustedKeyFile(nativePath(m_home)).c_str());
}

void TMainObject::LoadSettings()
{
    const ClientIni shared = ClientIni::load(nativePath(clientIniPath()));
    SrvAddress = QString::fromStdString(shared.SrvAddress);
    SrvPort = shared.SrvPort;
    Register = shared.Register;
    LOCALPATH = QFile::decodeName(shared.dataFolder(nativePath(m_home)).c_str());
}

FtpAccountSettings TMainObject::LoadFtpAccount() const
{
    const std::filesystem::path file = resolveFileName(nativePath(m_home), FtpAccountFileName.toStdString());
    const IniFile ini = IniFile::parse(readSecretFile(file, 0));
    return {text(ini, "FTP", "User"), text(ini, "FTP", "Password")};
}

} // namespace varnel::launcher
