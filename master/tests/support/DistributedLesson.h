#pragma once
// Test rows: a teacher's subject area "Mathematik" with the lesson "Bruchrechnen", distributed to
// "Raum 1" and class "7b" on 2026-12-01, as the lesson view's tests and benchmark start from.
#include "master/tests/support/Seed.h"

#include <QDate>
#include <QString>

namespace varnel::master::test::seed {

struct DistributedLesson {
    static inline const QString Teacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
    static inline const QString Area = QStringLiteral("{10000000-0000-0000-0000-000000000001}");
    static inline const QString Lesson = QStringLiteral("{20000000-0000-0000-0000-000000000001}");
    static inline const QString Distribution = QStringLiteral("{30000000-0000-0000-0000-000000000001}");
    static inline const QString LessonName = QStringLiteral("Bruchrechnen");
    static inline const QString ClassName = QStringLiteral("7b");
    static inline const QString Room = QStringLiteral("Raum 1");
    static inline const QDate Date{2026, 12, 1};

    // The documents' names as the lesson editor stores them ("Lesson_...", "Template_..."), or empty.
    QString instruction;
    QString worksheet;
    QString classIdent;
};

inline void distributedLesson(db::Database& db, const DistributedLesson& rows = {})
{
    using L = DistributedLesson;
    subjectArea(db, L::Area, L::Teacher, QStringLiteral("Mathematik"));
    db::LessonRow lesson;
    lesson.ident = L::Lesson;
    lesson.userId = L::Teacher;
    lesson.sign = L::LessonName;
    lesson.themeTypeIdent = L::Area;
    lesson.instruction = rows.instruction;
    lesson.worksheet = rows.worksheet;
    seed::lesson(db, lesson);
    distribution(db, {L::Distribution, L::Teacher, QStringLiteral("2026-12-01 08:15:00"), L::LessonName, 30, false,
                         !rows.instruction.isEmpty(), !rows.worksheet.isEmpty(), false, false, false, rows.instruction,
                         rows.worksheet, QString(), QString(), QStringLiteral("0000000000000000000000"),
                         QStringLiteral("0000000000"), L::Area, QString(), false, QString(), false, L::Room, L::Room,
                         L::ClassName, rows.classIdent, L::Date, 0, L::Lesson});
}

// A pupil row of that distribution for a registered PC, with its names and work state.
inline void distributedLessonPupil(db::Database& db, const QString& rowIdent, const QString& clientIdent,
    int status = 0, const QString& firstName = {}, const QString& lastName = {})
{
    using L = DistributedLesson;
    distributionPupil(db, {rowIdent, L::Distribution, L::Lesson, clientIdent, L::LessonName, L::Room, L::ClassName,
                              status, firstName, lastName});
}

} // namespace varnel::master::test::seed
