#include "master/core/TVersion.h"

#include "VarnelVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace varnel::master {

TVersion::TVersion()
{
    ReadFile({});
}

void TVersion::ReadFile(const QString& fileName)
{
    FileName = fileName.isEmpty() ? QCoreApplication::applicationFilePath() : fileName;
    FileVersionMS = (std::uint32_t(VARNEL_VERSION_MAJOR) << 16) | std::uint32_t(VARNEL_VERSION_MINOR);
    FileVersionLS = (std::uint32_t(VARNEL_VERSION_PATCH) << 16) | std::uint32_t(VARNEL_VERSION_TWEAK);
    const QFileInfo info(FileName);
    FileDate = info.exists() ? info.lastModified().date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString TVersion::VersionText() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(FileVersionMS >> 16)
        .arg(FileVersionLS >> 16)
        .arg(FileVersionMS & 0xFFFF)
        .arg(FileVersionLS & 0xFFFF);
}

} // namespace varnel::master
