#include "master/core/ftp/FtpSettings.h"

#include "master/core/TMainObject.h"
#include "platform/SecretFile.h"

#include "common/IniFile.h"

#include <QFile>

namespace varnel::master {

namespace {

std::filesystem::path nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString passwordFile(const TMainObject& main, const IniFile& ini)
{
    const std::string fallback = (main.home() + QLatin1Char('/') + FtpPasswordFileName).toStdString();
    return QString::fromStdString(ini.readString(FtpSection, "FtpPasswordFile", fallback));
}

} // namespace

FtpServerSettings loadFtpServerSettings(const TMainObject& main, QString* problem)
{
    const IniFile ini = IniFile::load(nativePath(main.settingsPath()));
    FtpServerSettings settings;
    settings.homeFolder = main.home() + QLatin1Char('/') + UploadFolderName;
    settings.port = static_cast<quint16>(main.Ports().FtpServer);
    settings.dataPort = static_cast<quint16>(main.Ports().FtpData);
    settings.userName = QString::fromStdString(ini.readString(FtpSection, "FtpUser", "varnel"));
    settings.allowWrite = ini.readBool(FtpSection, "FtpWrite", false);
    // Read again at every sign-in; read here once to report a missing or open file at the start.
    settings.passwordFile = passwordFile(main, ini);
    settings.password = settings.currentPassword(problem);
    return settings;
}

void saveFtpPassword(const TMainObject& main, const QString& password)
{
    const IniFile ini = IniFile::load(nativePath(main.settingsPath()));
    writeSecretFile(nativePath(passwordFile(main, ini)), password.toStdString() + "\n");
}

} // namespace varnel::master
