#pragma once
// Where a reply block goes when it is too large to be held: written to a file as it arrives. The
// bytes go to a temporary file of a folder kept for such files (`partFolder`, on the same file
// system as the target) and the file is renamed to its target once the block is complete, so the
// target is whole or not there, an older target stays until then, and no listing of the target's
// folder ever meets half a file. What a crash leaves lies only in `partFolder`, which the program
// empties at its next start (clearPartFolder). The file has the mode its owner gives (0600 unless
// told otherwise), never one that opens it to others on the way. A file that must never replace
// one already there (a result handed in before) is kept beside it under the next free numbered
// name. Not thread-safe; one transfer owns it.
#include <QString>

#include <cstddef>
#include <string_view>

namespace varnel::master::net {

class ReplyFile {
public:
    struct Rules {
        unsigned mode = 0600; // of the file, from the start
        // An existing target stays: the file is stored as "name (2).ext", "name (3).ext", ...
        bool keepExisting = false;
    };

    ReplyFile(QString target, QString partFolder);
    ReplyFile(QString target, QString partFolder, Rules rules);
    ~ReplyFile(); // removes the temporary file unless it was completed
    ReplyFile(const ReplyFile&) = delete;
    ReplyFile& operator=(const ReplyFile&) = delete;

    // Creates the temporary file; throws std::runtime_error when it cannot.
    void begin();
    // Appends bytes; throws std::runtime_error when they cannot be written.
    void write(std::string_view bytes);
    // Flushes the temporary file and renames it to the target (or, when an existing one is kept,
    // to the first free numbered name beside it); throws std::runtime_error when it cannot, and
    // the temporary file is gone either way.
    void complete();

    // The path the file is stored under: after complete(), the one it got.
    const QString& target() const { return targetPath; }
    // The n-th name beside `path` (n >= 2): "a (2).doc" of "a.doc", "a (2)" of "a".
    static QString numberedName(const QString& path, int n);
    std::size_t written() const { return size; }

    // Removes every file of `partFolder`: what transfers cut short by a crash left there.
    static void clearPartFolder(const QString& partFolder);

private:
    void discard();
    // Moves the temporary file to the first free name of the target's row; false with errno set.
    bool storeBeside();

    QString targetPath;
    QString partFolder;
    Rules rules;
    QString temporary;
    int fd = -1;
    std::size_t size = 0;
};

} // namespace varnel::master::net
