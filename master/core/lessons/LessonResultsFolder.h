#pragma once
// Where the pupils' handed-in results live on the teacher's PC: DataDir + "LessonResults/" + the
// teacher's login name + "/" + the lesson's name + "/" + the class's name + "/" + the
// distribution's date "YYYY-MM-DD" + "/". A result is named first name + "_" + last name + "_" +
// lesson name + the worksheet's extension.
//
// Every folder and name part is a name the pupil or the teacher typed, so each passes one
// sanitiser before it becomes part of a path: separators and control characters become "_", and a
// part that is empty, "." or ".." becomes "_". Nothing built here leaves "LessonResults".
#include <QDate>
#include <QString>

namespace varnel::master::lessons {

class LessonResultsFolder {
public:
    static inline const QString RootName = QStringLiteral("LessonResults");
    static inline const QString PartFolderName = QStringLiteral("LessonResults.part");

    // `raw` trimmed and made one plain folder or file name.
    static QString safePart(const QString& raw);

    // The teacher's own results folder, DataDir + "LessonResults/" + login + "/"; empty without a
    // data folder.
    static QString teacherRoot(const QString& dataDir, const QString& loginName);
    // Where results are written while they arrive, DataDir + "LessonResults.part/": beside the
    // results folders, so a result is renamed into place when complete, and no listing or export of
    // a results folder ever meets half a result; empty without a data folder.
    static QString partFolder(const QString& dataDir);
    // The results folder of one distribution, with its final slash; empty without a data folder or
    // with an invalid date.
    static QString path(const QString& dataDir, const QString& loginName, const QString& lessonName,
        const QString& className, const QDate& date);

    // The worksheet's extension with its dot (".doc" of "Template_blatt.doc"); empty when the lesson
    // has no worksheet or the extension is not a plain name.
    static QString extensionOf(const QString& worksheetName);
    // The file name of one pupil's result. Without the pupil's names the result is named after its
    // PC; `addPcName` adds the PC's name when another pupil of the distribution has the same names.
    static QString resultName(const QString& firstName, const QString& lastName, const QString& lessonName,
        const QString& worksheetName, const QString& pcName, bool addPcName = false);
};

} // namespace varnel::master::lessons
