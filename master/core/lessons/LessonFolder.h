#pragma once
// Where a lesson's files live: DataDir + "Lessons/" + the signed-in teacher's login name + "/" +
// the lesson's ident + "/". The folder holds the lesson's two documents, stored as "Lesson_" or
// "Template_" plus the picked file's name, and the last package sent for it ("send.txt").
//
// Nothing leaves its folder: a folder is made only from a well-formed ident and a login name that
// is a plain folder name, and a document name is a prefix plus a plain file name (no separator, no
// control character, not "." or ".."). Whatever is refused gives an empty path, and callers
// touch no file then.
#include <QString>

namespace varnel::master::lessons {

class LessonFolder {
public:
    static inline const QString LessonsFolderName = QStringLiteral("Lessons");
    static inline const QString InstructionPrefix = QStringLiteral("Lesson_");
    static inline const QString WorksheetPrefix = QStringLiteral("Template_");

    // A name that stays one folder or file below its parent.
    static bool isPlainName(const QString& name);
    // The lesson's folder with its final slash; empty when the login name or the ident is refused.
    static QString path(const QString& dataDir, const QString& loginName, const QString& lessonIdent);

    // prefix + the file name (with extension) of `pickedPath`; empty when that name is not plain.
    static QString documentName(const QString& prefix, const QString& pickedPath);
    // The file of a stored document name (trimmed) in `folder`; empty when the name is not the
    // prefix plus a plain file name.
    static QString documentPath(const QString& folder, const QString& prefix, const QString& storedName);

    // Creates the folder with its missing parents; false when it cannot.
    static bool create(const QString& folder);
    // Removes the folder when it holds nothing.
    static void removeIfEmpty(const QString& folder);
    // Deletes every file in the folder, then the folder when it is empty. False when something
    // stayed (the folder is kept then).
    static bool sweep(const QString& folder);
};

} // namespace varnel::master::lessons
