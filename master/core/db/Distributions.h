#pragma once
// The distributions of lessons (LESSONEXPLOR: one lesson handed to one room and one class on one
// date) and their pupil rows (LESSONEXPLORCLIENT: one per pupil PC, with the pupil's names and the
// work state). Written by the distribution dialog, followed by the lesson view, read and deleted by
// the results tools. Every call throws DatabaseError; main thread only.
#include "master/core/db/Database.h"
#include "master/core/db/Lessons.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace varnel::master::db {

// One LESSONEXPLOR row: the copy of the lesson (the 22 columns a distribution shares with LESSONS;
// `lesson.ident` is the distribution's own LES_IDENT, `lesson.userId` its creator) and the seven
// columns of the distribution's own.
struct DistributionRecord {
    LessonRow lesson;
    QString roomSign;    // LES_ROOM_SIGN: RGC_ROOM of the chosen room
    QString roomIndex;   // LES_ROOM_INDEX: the same room name, the key the pupil rows are made from
    QString classSign;   // LES_CLASS_SIGN: LCS_SIGN of the chosen class
    QString classIndex;  // LES_CLASS_INDEX: LCS_LFDNR of the chosen class
    QDate date;          // LES_DATE
    int status = 0;      // LES_STATUS: always 0
    QString lessonIdent; // LES_INDEX_LESSON: the lesson it was made from
};

// A save of the distribution dialog the database refused, and which of its writes it was. The
// save is one transaction: whatever step failed, nothing of it stays.
class DistributionWriteError : public DatabaseError {
public:
    enum class Step {
        Distribution, // writing the LESSONEXPLOR row
        OldPupilRows, // dropping or adjusting the pupil rows of an edited distribution
        NewPupilRows, // inserting a pupil row
    };
    DistributionWriteError(Step step, const DatabaseError& error) : DatabaseError(error.message()), failed(step) {}
    Step step() const { return failed; }

private:
    Step failed;
};

// A distribution as the lesson view lists it below its lesson.
struct ViewedDistribution {
    QString ident;      // LES_IDENT
    QDate date;         // LES_DATE
    QString dateText;   // LES_DATE as stored, for a date the engine could not read
    QString roomIndex;  // LES_ROOM_INDEX
    QString roomSign;   // LES_ROOM_SIGN
    QString classIndex; // LES_CLASS_INDEX
    QString classSign;  // LES_CLASS_SIGN
    QString changeStamp; // LES_CHANGESTAMP: when it was made or last changed
};

// A pupil row of a distribution as the lesson view shows it.
struct ViewedPupilRow {
    QString ident;      // LEC_IDENT
    QString clientSign; // RGC_SIGN of LEC_CLIENTID
    QString roomIndex;  // LEC_INDEX_ROOM
    QString room;       // LEC_ROOM
    QString classIndex; // LEC_INDEX_CLASS
    QString className;  // LEC_CLASS
    QString firstName;  // LEC_FIRSTNAME
    QString lastName;   // LEC_LASTNAME
    int status = 0;     // LEC_STATUS
    QString resultFile; // LEC_RESULTFILE: the name of the stored result, empty while none is stored
};

class Distributions {
public:
    explicit Distributions(Database& database) : db(database) {}

    // --- The distribution dialog: creating and editing a distribution with its pupil rows.

    // The distribution of that ident with all its columns.
    std::optional<DistributionRecord> record(const QString& ident);
    // Inserts the distribution and a pupil row (LEC_STATUS 0, no names) for every PC registered
    // in its room, all in one transaction. Throws DistributionWriteError: nothing is stored then.
    void create(const DistributionRecord& distribution);
    // An edit: writes the columns the dialog changes (stamp, time, switches, start address, both
    // flag texts, room, class, date) and brings the pupil rows in line with the room, all in one
    // transaction. The rows of PCs still registered in the room keep their ident, state and
    // names; rows of PCs no longer in it go; each PC new to the room gets a row. False, with
    // nothing written, when no distribution has that ident. Throws DistributionWriteError:
    // nothing changes then.
    bool change(const DistributionRecord& distribution);

    // --- The lesson view: the tree, the work states, the pupils' names and results.

    // The distributions of a lesson, ordered by date.
    std::vector<ViewedDistribution> distributionsOfLesson(const QString& lessonIdent);
    // The pupil rows of a distribution whose PC is registered, ordered by the PC's name.
    std::vector<ViewedPupilRow> pupilRowsOf(const QString& distributionIdent);
    // A pupil's LESSON or WORKRESULT line: class, names, work state and the time it came.
    void recordPupilLine(const QString& rowIdent, const QString& distributionIdent, const QString& className,
        const QString& firstName, const QString& lastName, int status, const QString& stamp);
    // The name of the pupil's stored result; empty when the last fetch stored none.
    void recordResultFile(const QString& rowIdent, const QString& distributionIdent, const QString& fileName);

    // --- The results tools (and the lesson view filing a result): a distribution's results folder,
    // one pupil's result, exporting and deleting.

    // The names a distribution's results folder is made of.
    struct ResultsFolderNames {
        QString lesson;    // LES_SIGN
        QString className; // LES_CLASS_SIGN
        QDate date;        // LES_DATE
    };
    // One pupil row's result as opening it needs it: the pupil row joined with its distribution.
    struct PupilResult {
        ResultsFolderNames folder;
        QString lesson;         // LEC_LESSON
        QString firstName;      // LEC_FIRSTNAME
        QString lastName;       // LEC_LASTNAME
        QString worksheet;      // LES_TEMPLATE
        bool sameNames = false; // another pupil row of the distribution has the same names
        QString resultFile;     // LEC_RESULTFILE: the name the result was stored under, when recorded
    };
    // The distribution's folder names; nullopt when there is no such distribution.
    std::optional<ResultsFolderNames> resultsFolderOf(const QString& distributionIdent);
    // The pupil row `pupilRowIdent` of the distribution; nullopt when there is none.
    std::optional<PupilResult> resultOf(const QString& pupilRowIdent, const QString& distributionIdent);
    // Deletes the distribution's pupil rows, then its own row, in one transaction.
    void deleteDistribution(const QString& distributionIdent);

private:
    Database& db;
};

} // namespace varnel::master::db
