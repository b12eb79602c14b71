#pragma once
// Where a reply block goes when it is too large to be held: written to a file as it arrives. The
// bytes go to a temporary file of a folder kept for such files (`partFolder`, on the same file
// system as the target) and the file is renamed to its target once the block is complete, so the
// target is whole or not there, an older target stays until then, and no listing of the target's
// folder ever meets half a file. What a crash leaves lies only in `partFolder`, which the program
// empties at its next start (clearPartFolder). Not thread-safe; one transfer owns it.
#include <QString>

#include <cstddef>
#include <string_view>

namespace varnel::master::net {

class ReplyFile {
public:
    ReplyFile(QString target, QString partFolder);
    ~ReplyFile(); // removes the temporary file unless it was completed
    ReplyFile(const ReplyFile&) = delete;
    ReplyFile& operator=(const ReplyFile&) = delete;

    // Creates the temporary file; throws std::runtime_error when it cannot.
    void begin();
    // Appends bytes; throws std::runtime_error when they cannot be written.
    void write(std::string_view bytes);
    // Flushes the temporary file and renames it to the target; throws std::runtime_error when it
    // cannot, and the temporary file is gone either way.
    void complete();

    const QString& target() const { return targetPath; }
    std::size_t written() const { return size; }

    // Removes every file of `partFolder`: what transfers cut short by a crash left there.
    static void clearPartFolder(const QString& partFolder);

private:
    void discard();

    QString targetPath;
    QString partFolder;
    QString temporary;
    int fd = -1;
    std::size_t size = 0;
};

} // namespace varnel::master::net
