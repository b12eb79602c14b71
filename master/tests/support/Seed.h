#pragma once
// Test fixtures' rows: each helper writes one row of a table group the way the master's own
// writers leave it, so tests say what they set up rather than how the tables look.
#include "master/core/db/Classes.h"
#include "master/core/db/Connected.h"
#include "master/core/db/Database.h"
#include "master/core/db/Lessons.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/Rooms.h"
#include "master/core/db/Stamps.h"

#include "common/LessonRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace varnel::master::test::seed {

// A restriction profile (ROULES) of `owner`, public or not.
inline void profile(db::Database& db, const QString& ident, const QString& name, const QString& owner = {},
    bool isPublic = false)
{
    db.execute(QStringLiteral("INSERT INTO ROULES (ROL_LFDNR, ROL_IDENT, ROL_USERID, ROL_PUBLIC, ROL_SIGN1) "
                              "VALUES (?, ?, ?, ?, ?)"),
        {ident, ident, owner, isPublic, name});
}

// A registered pupil PC.
inline void client(db::Database& db, const QString& ident, const QString& sign,
    const QString& room = QStringLiteral("Raum 1"))
{
    db::RegisteredClients(db).record({ident, sign, room}, db::currentStamp());
}

// A pupil PC as a member of a profile (GROUPCLIENTS).
inline void member(db::Database& db, const QString& profileIdent, const QString& clientIdent)
{
    db.execute(QStringLiteral("INSERT INTO GROUPCLIENTS (GRC_LFDNR, GRC_IDENT, GRC_INDEX_GROUP, GRC_INDEX_CLIENT) "
                              "VALUES (?, ?, ?, ?)"),
        {db::makeIdent(), db::makeIdent(), profileIdent, clientIdent});
}

// A signed-in pupil PC; the fields left empty stay empty.
inline void signedIn(db::Database& db, const db::ConnectedRow& row)
{
    db::Connected(db).add(row);
}

// A stored restriction row (DADUVIVUVARU) as given, also one the master's writer would never
// store: its values in the table's column order from SHP_SESSIONID on; the columns left out stay empty.
inline void restrictionRow(db::Database& db, const QVariantList& values)
{
    QStringList columns{QStringLiteral("SHP_SESSIONID"), QStringLiteral("SHP_RESTRICTIONS"),
        QStringLiteral("SHP_INDEX_ROLE"), QStringLiteral("SHP_USERID")};
    for (int i = 0; i <= 15; ++i)
        columns << QStringLiteral("SHP_FLAG_%1").arg(i, 2, 10, QLatin1Char('0'));
    columns << QStringLiteral("SHP_PROGRAMMID") << QStringLiteral("SHP_FLAG_16") << QStringLiteral("SHP_FLAG_17");
    columns = columns.mid(0, values.size());
    const QString marks = QStringList(values.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    db.execute(QStringLiteral("INSERT INTO DADUVIVUVARU (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), marks),
        values);
}

// A program of a profile's start menu (MENUAPP).
inline void program(db::Database& db, const QString& ident, const QString& profileIdent, const QString& link)
{
    db.execute(QStringLiteral("INSERT INTO MENUAPP (MAP_LFDNR, MAP_IDENT, MAP_INDEX_ROLE, MAP_LINK) VALUES (?, ?, ?, ?)"),
        {ident, ident, profileIdent, link});
}

// A stored start-menu entry of a client (SHARPAPP).
inline void startMenuEntry(db::Database& db, const QString& sessionIdent, const QString& clientIdent,
    const QString& appIdent, const QString& appSign)
{
    db.execute(QStringLiteral("INSERT INTO SHARPAPP (SHP_SESSIONID, SHP_USERID, SHP_APPID, SHP_APPSIGN) VALUES (?, ?, ?, ?)"),
        {sessionIdent, clientIdent, appIdent, appSign});
}

// A room's program tree (PRGTREE) with only its room and tree.
inline void programTree(db::Database& db, const QString& room, const QByteArray& tree = {})
{
    db.execute(QStringLiteral("INSERT INTO PRGTREE (TRE_LFDNR, TRE_ROOM, TRE_TREE) VALUES (?, ?, ?)"),
        {db::makeIdent(), room, tree.isNull() ? QVariant() : QVariant(tree)});
}

// A room (ROOMS) whose file ident is its own ident, as the room editor stores it.
inline void room(db::Database& db, const QString& ident, const QString& name)
{
    db::Rooms(db).insert({ident, name, ident});
}

// The seat plan (SITTINGPLAN) of a room and a class; its key and file ident.
inline QString seatPlan(db::Database& db, const QString& roomIdent, const QString& classIdent)
{
    const QString ident = db::makeIdent();
    db::Rooms(db).insertPlan(ident, roomIdent, classIdent);
    return ident;
}

// A school class (CLASSES).
inline void schoolClass(db::Database& db, const QString& ident, const QString& name)
{
    db::Classes(db).insert({ident, name});
}

// A pupil of a class entered today, with its "Name" and "Vorname"; its ident.
inline QString pupil(db::Database& db, const QString& classIdent, const QString& name, const QString& vorname)
{
    const QString ident = db::makeIdent();
    db::Classes(db).insertPupil({ident, name, vorname, classIdent}, QDate::currentDate());
    return ident;
}

// A subject area (THEMETYPES) of a teacher.
inline void subjectArea(db::Database& db, const QString& ident, const QString& owner, const QString& sign)
{
    db::Lessons(db).addSubjectArea(ident, owner, db::currentStamp(), sign);
}

// A lesson (LESSONS) as the lesson editor stores it.
inline void lesson(db::Database& db, const db::LessonRow& row)
{
    db::Lessons(db).insertLesson(row);
}

// A distribution (LESSONEXPLOR): its 29 columns in the lesson record's order, from LES_IDENT to
// LES_INDEX_LESSON.
inline void distribution(db::Database& db, const QVariantList& values)
{
    QStringList columns;
    for (std::string_view name : LessonRecord::columnNames())
        columns << QString::fromLatin1(name.data(), qsizetype(name.size()));
    const QString marks = QStringList(values.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    db.execute(QStringLiteral("INSERT INTO LESSONEXPLOR (%1) VALUES (%2)")
                   .arg(columns.mid(0, values.size()).join(QStringLiteral(", ")), marks),
        values);
}

// A pupil row of a distribution (LESSONEXPLORCLIENT) with what the lesson view reads.
struct DistributionPupil {
    QString ident;             // LEC_IDENT
    QString distributionIdent; // LEC_INDEX_EXPLOR
    QString lessonIdent;       // LEC_INDEX_LESSON
    QString clientIdent;       // LEC_CLIENTID
    QString lessonName;        // LEC_LESSON
    QString room;              // LEC_ROOM and LEC_INDEX_ROOM
    QString className;         // LEC_CLASS
    int status = 0;            // LEC_STATUS
    QString firstName;         // LEC_FIRSTNAME
    QString lastName;          // LEC_LASTNAME
    QString resultFile{};      // LEC_RESULTFILE: the name its result was stored under
};
inline void distributionPupil(db::Database& db, const DistributionPupil& row)
{
    db.execute(QStringLiteral("INSERT INTO LESSONEXPLORCLIENT (LEC_IDENT, LEC_INDEX_EXPLOR, LEC_INDEX_LESSON, LEC_CLIENTID, "
                              "LEC_LESSON, LEC_ROOM, LEC_INDEX_ROOM, LEC_CLASS, LEC_STATUS, LEC_FIRSTNAME, LEC_LASTNAME, LEC_RESULTFILE) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {row.ident, row.distributionIdent, row.lessonIdent, row.clientIdent, row.lessonName, row.room, row.room,
            row.className, row.status, row.firstName, row.lastName, row.resultFile});
}

} // namespace varnel::master::test::seed
