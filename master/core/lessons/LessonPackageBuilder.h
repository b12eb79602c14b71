#pragma once
// `BuildLessonPackage`: the lesson package of one distribution, as the lesson run sends it to the
// pupil PCs. Rows 0 to 6 of the record name the subject area, the lesson and the distribution's
// room and class; rows 7 to 35 are the distribution's LESSONEXPLOR columns, read by name in the
// record's order, as display texts ("Wahr"/"Falsch", decimal numbers, the date in the locale's
// short format, texts trimmed). The program list and the documents are the lesson's at the time of
// building. The package is kept as "send.txt" in the lesson folder, written whole or not at all.
// A package the agents would drop (above LessonPackage::MaxSize) is refused with a German message
// giving both sizes, before anything is written.
//
// Building is two steps: Prepare reads the database (main thread only), Finish reads the documents,
// compresses and writes "send.txt" and touches no database, so it may run on a worker thread.
#include "master/core/db/Database.h"

#include "common/LessonPackage.h"

#include <QString>

#include <string>
#include <variant>

namespace varnel::master::lessons {

struct LessonPackageResult {
    enum class Status {
        Built,          // `bytes` holds the container (after the frame room), "send.txt" is written
        NoDistribution, // no LESSONEXPLOR row of that ident; nothing is built
        TooLarge,       // refused, `message` gives both sizes; "send.txt" stays as it was
        NotSaved,       // "send.txt" could not be written (`message` says why); nothing is sent
    };
    Status status = Status::NoDistribution;
    std::string bytes;
    QString message;
    bool built() const { return status == Status::Built; }
};

// A package whose database part is read: its documents are still files.
struct PreparedLessonPackage {
    LessonPackage package;   // without the documents
    QString instructionFile; // the files of the documents; empty when the lesson names none
    QString worksheetFile;
    QString sentFile;        // "send.txt" in the lesson folder
    std::size_t maxSize = LessonPackage::MaxSize;
};

class LessonPackageBuilder {
public:
    static inline const QString TooLargeMessage =
        QStringLiteral("Das Aufgabenpaket ist mit %1 zu groß: Die Schüler-PCs nehmen höchstens %2 an.\r"
                       "Bitte verkleinern Sie die Dokumente der Aufgabe.");

    // `dataDir` with its final slash; `loginName` of the signed-in teacher names the lesson folder.
    LessonPackageBuilder(db::Database& database, QString dataDir, QString loginName)
        : db(database), dataDir(std::move(dataDir)), loginName(std::move(loginName))
    {
    }

    // Prepare, then Finish. Throws db::DatabaseError.
    LessonPackageResult BuildLessonPackage(const QString& distributionIdent);
    // The package's database part, or the result that says why nothing is built. Throws db::DatabaseError.
    std::variant<PreparedLessonPackage, LessonPackageResult> Prepare(const QString& distributionIdent);
    // Adds the documents, compresses the package and keeps it as "send.txt"; any thread. The
    // result's `bytes` begin with `frameRoom` bytes left free for the caller's frame (so the
    // package is never copied to be framed); "send.txt" holds the package alone.
    static LessonPackageResult Finish(PreparedLessonPackage prepared, std::size_t frameRoom = 0);
    // The largest package built; LessonPackage::MaxSize unless a test sets less.
    void setMaxSize(std::size_t bytes) { maxSize = bytes; }

private:
    db::Database& db;
    QString dataDir;
    QString loginName;
    std::size_t maxSize = LessonPackage::MaxSize;
};

} // namespace varnel::master::lessons
