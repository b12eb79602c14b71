#pragma once
// The files of a lesson task on the pupil PC: the lesson folder below the data folder, the two
// documents of the package in it, and the result that goes back to the master.
//
// Every name from the package passes one sanitiser (common/PlainName), so the folder stays below
// "Lesson/" whatever the subject, lesson, caption or ident hold. Documents are written to a new
// file and renamed into place, so a link planted under a document's name is replaced, never
// written through. A result is read only from a regular file opened without following any link,
// only up to a cap, and only as the pupil's user would open it: the agent runs as root, the
// pupil may own the result's folder, and the lesson names the result's path (any path).
//
// The lesson folders hold at most `MaxLessonFolderBytes` of disk space together (the blocks really
// used, so a sparse file of the pupil's costs what it takes on disk, counted without following
// any link and within a bounded walk per folder). To take a lesson the agent first removes lesson
// folders that no task needs any more; a lesson whose documents still do not fit is refused before
// anything is written. Temporary files that a crash left while a document was written are cleared
// at the agent's start.
#include "common/BlockParser.h"
#include "common/ClientFiles.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace varnel {
class LessonRecord;
}

namespace varnel::client {

class LessonFiles {
public:
    static inline const QString LessonFolderName = QString::fromLatin1(ClientFiles::LessonFolder);
    static inline const QString NoFileName = QString::fromLatin1(ClientFiles::NoResult);
    // In the data folder: the lesson folders whose result was handed in and not fetched yet, one
    // per line; no room is made with them. Kept by the agent, where the pupil cannot write.
    static inline const QString PendingResultsFileName = QString::fromLatin1(ClientFiles::PendingResults);
    static constexpr qsizetype MaxPendingResults = 1000;
    // "NoFile.txt": sent in place of a result that does not exist.
    static constexpr std::string_view NoFileText = "Ergebnisdokument wurde nicht gefunden.\r\n";
    static constexpr std::size_t InstructionPrefixLength = 7; // "Lesson_"
    static constexpr std::size_t WorksheetPrefixLength = 9;   // "Template_"
    // The largest result the agent sends: the largest block the master reads.
    static constexpr std::size_t ResultCap = DefaultBlockCap;
    // What all lessons' folders below "Lesson/" may hold together.
    static constexpr std::uint64_t MaxLessonFolderBytes = std::uint64_t(512) << 20;
    // How long a result may take to be read; a reader the pupil stops is killed after it.
    static constexpr std::chrono::milliseconds ReadDeadline{4000};

    // `localPath` is `LOCALPATH` (ending in '/'). `owner` is the pupil's user: when it is set, the
    // lesson's own folder and the documents are the pupil's, so the pupil's programs can save
    // the work there. `resultReader` is the user whose rights a result is read with (none: the
    // agent's own rights, when the agent runs as the pupil).
    // `bound` is what the lesson folders may take together.
    explicit LessonFiles(QString localPath, std::optional<uid_t> owner = std::nullopt,
                         std::optional<uid_t> resultReader = std::nullopt,
                         std::uint64_t bound = MaxLessonFolderBytes);

    // `LOCALPATH` + "Lesson/" + subject area + "/" + lesson + "/" + caption + "/" + ident + "/",
    // each part made plain.
    QString folderOf(const LessonRecord& record) const;
    // Creates the folder with its missing parents (the last one given to the pupil); false when
    // it cannot.
    bool createFolder(const QString& folder) const;

    // A document's file name: the record's text without its prefix, made plain; empty when
    // nothing is left.
    static QString documentName(const std::string& recordText, std::size_t prefixLength);
    // Writes a document into the folder; false with the reason in `error` when it cannot.
    bool saveDocument(const QString& folder, const QString& name, const std::string& bytes, QString* error = nullptr) const;

    // What making room for a lesson came to: whether it fits now, and the folders removed for it.
    struct Room {
        bool fits = false;
        QStringList removed;
    };
    // True when the lesson folders can take `bytes` more without passing the bound.
    bool hasRoomFor(std::uint64_t bytes) const;
    // Makes room for `bytes` more: when the lesson folders cannot take them, removes lesson folders
    // until they can, the least recently changed first, never a folder of `keep` (paths as
    // folderOf gives them). Each lesson folder is counted on its own, within bounds: a folder
    // whose count the pupil cuts short (too many entries, too deep) costs what was counted, and
    // goes at once unless it is kept; no other folder goes for it. A removal goes however deep
    // and wide the folder is.
    // Walks the pupil's folders: never on the main thread.
    Room makeRoomFor(std::uint64_t bytes, const QStringList& keep) const;
    // The lesson folders whose result waits for the master, and noting one as waiting or fetched.
    QStringList pendingResults() const;
    void setResultPending(const QString& folder, bool pending) const;
    // Clears the temporaries a crash left in the data folder and in the lesson folders. Walks the
    // pupil's folders: never on the main thread.
    std::size_t removeLeftoverTemporaries() const;

    // Writes "NoFile.txt" into the data folder.
    bool writeNoFile() const;
    QString noFilePath() const { return localPath_ + NoFileName; }

    // The bytes to send for `resultPath`: the file's content, "NoFile.txt" when no file is there
    // (also for a path that is not absolute), and nothing when it cannot be read safely: a link
    // anywhere in the path, not a regular file, a temporary of a write, larger than `cap`, or
    // not readable by the result's reader.
    std::optional<std::string> resultBytes(const QString& resultPath, std::size_t cap = ResultCap,
                                           QString* error = nullptr) const;
    // Reads a regular file without following any link, with the rights of `reader` (none: the
    // agent's own), within `ReadDeadline`; nothing when that is not possible. With a `reader`
    // the calling thread waits for the reader up to the deadline: never the main thread.
    static std::optional<std::string> readRegularFile(const QString& path, std::size_t cap, QString* error = nullptr,
                                                      std::optional<uid_t> reader = std::nullopt);

private:
    void giveToOwner(const QString& path) const;

    QString localPath_;
    std::optional<uid_t> owner_;
    std::optional<uid_t> resultReader_;
    std::uint64_t bound_;
};

} // namespace varnel::client
