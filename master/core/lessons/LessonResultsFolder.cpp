#include "master/core/lessons/LessonResultsFolder.h"

#include "common/PlainName.h"

#include <QDir>

namespace varnel::master::lessons {

namespace {

// Parts longer than this many UTF-8 bytes are cut, so that every name stays under the file
// system's 255 bytes: a folder part, and a result's name before its extension.
constexpr qsizetype MaxFolderPartBytes = 120;
constexpr qsizetype MaxResultNameBytes = 200;

const QLatin1Char Underscore('_');

// `raw` trimmed, cut to `maxBytes` of UTF-8, and made one plain name.
QString plainPart(const QString& raw, qsizetype maxBytes)
{
    QString part = raw.trimmed();
    while (part.toUtf8().size() > maxBytes)
        part.chop(part.back().isLowSurrogate() ? 2 : 1);
    return QString::fromStdString(varnel::plainName(part.toStdString()));
}

} // namespace

QString LessonResultsFolder::safePart(const QString& raw)
{
    return plainPart(raw, MaxFolderPartBytes);
}

QString LessonResultsFolder::teacherRoot(const QString& dataDir, const QString& loginName)
{
    if (dataDir.isEmpty())
        return {};
    const QString root = QDir(dataDir).filePath(RootName + QLatin1Char('/') + safePart(loginName));
    return QDir::cleanPath(root) + QLatin1Char('/');
}

QString LessonResultsFolder::partFolder(const QString& dataDir)
{
    if (dataDir.isEmpty())
        return {};
    return QDir::cleanPath(QDir(dataDir).filePath(PartFolderName)) + QLatin1Char('/');
}

QString LessonResultsFolder::path(const QString& dataDir, const QString& loginName, const QString& lessonName,
    const QString& className, const QDate& date)
{
    const QString root = teacherRoot(dataDir, loginName);
    if (root.isEmpty() || !date.isValid())
        return {};
    return root + safePart(lessonName) + QLatin1Char('/') + safePart(className) + QLatin1Char('/')
        + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/');
}

QString LessonResultsFolder::extensionOf(const QString& worksheetName)
{
    const QString name = worksheetName.trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return {};
    const QString extension = name.mid(dot);
    if (extension.size() > 16 || extension.contains(QLatin1Char(' ')) || !varnel::isPlainName(extension.toStdString()))
        return {};
    return extension;
}

QString LessonResultsFolder::resultName(const QString& firstName, const QString& lastName, const QString& lessonName,
    const QString& worksheetName, const QString& pcName, bool addPcName)
{
    const bool named = !firstName.trimmed().isEmpty() || !lastName.trimmed().isEmpty();
    QString name = named ? firstName.trimmed() + Underscore + lastName.trimmed() : pcName.trimmed();
    name += Underscore + lessonName.trimmed();
    if (named && addPcName)
        name += Underscore + pcName.trimmed();
    return plainPart(name, MaxResultNameBytes) + extensionOf(worksheetName);
}

} // namespace varnel::master::lessons
