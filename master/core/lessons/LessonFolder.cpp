#include "master/core/lessons/LessonFolder.h"

#include "common/Ident.h"
#include "common/PlainName.h"
#include "platform/SharedStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnel::master::lessons {

bool LessonFolder::isPlainName(const QString& name)
{
    return varnel::isPlainName(name.toStdString());
}

QString LessonFolder::path(const QString& dataDir, const QString& loginName, const QString& lessonIdent)
{
    if (dataDir.isEmpty() || !isPlainName(loginName) || !isIdent(lessonIdent.toStdString()))
        return {};
    QString folder = QDir(dataDir).filePath(LessonsFolderName + QLatin1Char('/') + loginName + QLatin1Char('/') + lessonIdent);
    return QDir::cleanPath(folder) + QLatin1Char('/');
}

QString LessonFolder::documentName(const QString& prefix, const QString& pickedPath)
{
    // The picked path may come in either separator; its last part is the name.
    QString name = pickedPath.trimmed();
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    return isPlainName(name) ? prefix + name : QString();
}

QString LessonFolder::documentPath(const QString& folder, const QString& prefix, const QString& storedName)
{
    const QString name = storedName.trimmed();
    if (folder.isEmpty() || !name.startsWith(prefix) || name.size() == prefix.size() || !isPlainName(name))
        return {};
    return folder + name;
}

bool LessonFolder::create(const QString& folder)
{
    return !folder.isEmpty() && makePrivateFolder(QFile::encodeName(folder).toStdString());
}

void LessonFolder::removeIfEmpty(const QString& folder)
{
    if (!folder.isEmpty())
        QDir().rmdir(folder); // refuses a folder that holds anything
}

bool LessonFolder::sweep(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    if (!dir.exists())
        return true;
    bool allGone = true;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        allGone = QFile::remove(entry.absoluteFilePath()) && allGone;
    return QDir().rmdir(folder) && allGone;
}

} // namespace varnel::master::lessons
