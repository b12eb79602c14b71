#include "master/core/lessons/LessonResultsFolder.h"

#include <QDir>

namespace varnel::master::lessons {

namespace {

// Parts longer than this many UTF-8 bytes are cut, so that every name stays under the file
// system's 255 bytes: a folder part, and a result's name before its extension.
constexpr qsizetype MaxFolderPartBytes = 120;
constexpr qsizetype MaxResultNameBytes = 200;

const QLatin1Char Underscore('_');

bool isUnsafeCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || u == '/' || u == '\\';
}

// `raw` trimmed, with separators and control characters made "_".
QString withSafeCharacters(const QString& raw)
{
    QString part = raw.trimmed();
    for (QChar& c : part)
        if (isUnsafeCharacter(c))
            c = Underscore;
    return part;
}

// `part` cut to `maxBytes` of UTF-8 and never empty, "." or "..".
QString plainName(QString part, qsizetype maxBytes)
{
    while (part.toUtf8().size() > maxBytes)
        part.chop(part.back().isLowSurrogate() ? 2 : 1);
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return QString(Underscore);
    return part;
}

} // namespace

QString LessonResultsFolder::safePart(const QString& raw)
{
    return plainName(withSafeCharacters(raw), MaxFolderPartBytes);
}

QString LessonResultsFolder::teacherRoot(const QString& dataDir, const QString& loginName)
{
    if (dataDir.isEmpty())
        return {};
    const QString root = QDir(dataDir).filePath(RootName + QLatin1Char('/') + safePart(loginName));
    return QDir::cleanPath(root) + QLatin1Char('/');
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
    for (const QChar c : extension)
        if (isUnsafeCharacter(c) || c.isSpace())
            return {};
    return extension.size() <= 16 ? extension : QString();
}

QString LessonResultsFolder::resultName(const QString& firstName, const QString& lastName, const QString& lessonName,
    const QString& worksheetName, const QString& pcName, bool addPcName)
{
    const bool named = !firstName.trimmed().isEmpty() || !lastName.trimmed().isEmpty();
    QString name = named ? withSafeCharacters(firstName) + Underscore + withSafeCharacters(lastName)
                         : withSafeCharacters(pcName);
    name += Underscore + withSafeCharacters(lessonName);
    if (named && addPcName)
        name += Underscore + withSafeCharacters(pcName);
    return plainName(name, MaxResultNameBytes) + extensionOf(worksheetName);
}

} // namespace varnel::master::lessons
