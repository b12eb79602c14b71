#pragma once
// The lesson tables: subject areas (THEMETYPES), lessons (LESSONS), their allowed programs
// (LESSONPRG), and the distributions' copies of lessons (LESSONEXPLOR) as a lesson package reads
// them. A teacher's subject areas are those whose THT_INDEX_USER is his USR_IDENT; his lessons are
// those of his subject areas. A lesson's allowed programs are replaced, and a lesson with its
// programs deleted, in one transaction each. Every call throws DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace varnel::master::db {

// An ident and a name: a subject area (THT_IDENT, THT_SIGN) or a lesson (LES_IDENT, LES_SIGN).
struct NamedRow {
    QString ident;
    QString sign;
    bool operator==(const NamedRow&) const = default;
};

// One LESSONS row, in column order.
struct LessonRow {
    QString ident;            // LES_IDENT
    QString userId;           // LES_USERID: the writer's USR_IDENT
    QString changeStamp;      // LES_CHANGESTAMP
    QString sign;             // LES_SIGN: the lesson's name ("Thema")
    int time = 45;            // LES_TIME: planned minutes
    bool autoStop = false;    // LES_AUTOSTOP
    bool isInstruction = false; // LES_IS_INSTRUCTION
    bool isTemplate = false;  // LES_IS_TEMPLATE
    bool isAutoOpen = false;  // LES_IS_AUTOOPEN
    bool isStartMenu = false; // LES_IS_STARTMENU
    bool isBrowser = false;   // LES_IS_BROWSER
    QString instruction;      // LES_INSTRUCTION: "Lesson_" + file name, or empty
    QString worksheet;        // LES_TEMPLATE: "Template_" + file name, or empty
    QString openProg;         // LES_OPENPROG
    QString url;              // LES_URL
    QString restriction;      // LES_RESTRICTION: LessonRestrictionFlags
    QString browser;          // LES_BROWSER: LessonBrowserFlags
    QString themeTypeIdent;   // LES_INDEX_THEMETYPES
    QString openProgPath;     // LES_OPENPROG_PATH
    bool isFreeTemplate = false; // LES_IS_FREETEMPLATE
    QString freeTemplate;     // LES_FREETEMPLATE
    bool isRestriction = false; // LES_IS_RESTRICTION
    bool operator==(const LessonRow&) const = default;
};

// One LESSONPRG row's program.
struct LessonProgramRow {
    QString sign; // LPG_SIGN: the name in the program tree
    QString path; // LPG_PATH
    bool operator==(const LessonProgramRow&) const = default;
};

// A distribution as its lesson package needs it.
struct DistributionRow {
    // The LESSONEXPLOR columns named by LessonRecord::columnNames(), in that order, as stored.
    QVariantList columns;
    QString subjectAreaSign; // THT_SIGN of its LES_INDEX_THEMETYPES, empty when gone
    QString lessonSign;      // LES_SIGN of its lesson (LESSONS), empty when gone
    bool lessonExists = false;
};

class Lessons {
public:
    explicit Lessons(Database& database) : db(database) {}

    // The teacher's subject areas, ordered by name.
    std::vector<NamedRow> subjectAreasOf(const QString& userIdent);
    // The subject area if it belongs to the teacher.
    std::optional<NamedRow> subjectArea(const QString& ident, const QString& userIdent);
    void addSubjectArea(const QString& ident, const QString& userIdent, const QString& stamp, const QString& sign);
    void changeSubjectArea(const QString& ident, const QString& stamp, const QString& sign);
    void deleteSubjectArea(const QString& ident);

    // The lessons of a subject area, ordered by name.
    std::vector<NamedRow> lessonsIn(const QString& subjectAreaIdent);
    std::optional<LessonRow> lesson(const QString& ident);
    void insertLesson(const LessonRow& row);
    // Writes columns 3 to 22 of the lesson's row; the writer stays.
    void updateLesson(const LessonRow& row);
    // Deletes the lesson's row and its programs together; its distributions stay.
    void deleteLesson(const QString& ident);

    // The lesson's allowed programs, ordered by name.
    std::vector<LessonProgramRow> programsOf(const QString& lessonIdent);
    void replacePrograms(const QString& lessonIdent, const QString& userIdent,
        const std::vector<LessonProgramRow>& programs);

    std::optional<DistributionRow> distribution(const QString& ident);

    // The 22 columns a LESSONS row shares with a distribution's LESSONEXPLOR row, in table order;
    // the row of a result that selected them first, and a row's values for them.
    static const QStringList& lessonColumns();
    static LessonRow lessonRowOf(const QSqlQuery& query);
    static QVariantList lessonValues(const LessonRow& row);

private:
    Database& db;
};

} // namespace varnel::master::db
