#include "master/core/server/ProgramTreeFile.h"

#include <QDir>
#include <QFileInfo>

namespace varnel::master {

bool ProgramTreeFile::isSafeRoomName(const QString& room)
{
    if (room.isEmpty() || room == QLatin1String(".") || room == QLatin1String("..") || room.contains(QLatin1String("..")))
        return false;
    for (const QChar c : room) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == '/' || u == '\\' || u == ':')
            return false;
    }
    return true;
}

QString ProgramTreeFile::path(const QString& dataBaseDir, const QString& room)
{
    if (dataBaseDir.isEmpty() || !isSafeRoomName(room))
        return {};
    const QDir folder(QDir::cleanPath(QDir(dataBaseDir).absolutePath()));
    const QString file = QDir::cleanPath(folder.absoluteFilePath(room + Extension));
    if (QFileInfo(file).absolutePath() != folder.absolutePath())
        return {};
    return file;
}

} // namespace varnel::master
