#include "master/core/ftp/FtpServerSettings.h"

#include "platform/SecretFile.h"

#include <QFile>

namespace varnel::master {

QString FtpServerSettings::currentPassword(QString* problem) const
{
    if (passwordFile.isEmpty())
        return password;
    try {
        std::string text = readSecretFile(QFile::encodeName(passwordFile).toStdString());
        text = text.substr(0, text.find_first_of("\r\n"));
        return QString::fromStdString(text);
    } catch (const std::exception& error) {
        if (problem)
            *problem = QStringLiteral("FTP password: ") + QString::fromStdString(error.what());
        return {};
    }
}

} // namespace varnel::master
