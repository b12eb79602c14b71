#include "client/core/LessonFiles.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "common/LessonRecord.h"
#include "common/PlainName.h"

#include "platform/GuardedFile.h"
#include "platform/NoFollowWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tuple>
#include <vector>

namespace varnel::client {

namespace {

QString plainPart(const std::string& recordText)
{
    return QString::fromStdString(plainName(cp1252ToUtf8(recordText)));
}

// A lesson folder: "Lesson/" + subject area + lesson + caption + ident; the pupil owns it.
struct LessonFolder {
    std::string path; // relative to "Lesson/"
    timespec modified{};
    NoFollowWalk::DiskUse use;
};

constexpr int LessonFolderDepth = 4;
constexpr std::size_t MaxLessonFolders = 20000;

// What lies below "Lesson/": the lesson folders, each counted on its own, and the disk space of
// everything else (the agent's folders above them and whatever lies beside those).
struct LessonFolders {
    std::vector<LessonFolder> folders;
    std::uint64_t otherBytes = 0;

    std::uint64_t used() const
    {
        std::uint64_t total = otherBytes;
        for (const LessonFolder& folder : folders)
            total += folder.use.bytes;
        return total;
    }
};

std::uint64_t diskBytes(const struct stat& status)
{
    return std::uint64_t(status.st_blocks) * 512;
}

// The lesson folders below the open folder `fd` (at most MaxLessonFolders), `depth` levels below "Lesson/".
void collectLessonFolders(int fd, const std::string& prefix, int depth, LessonFolders& found)
{
    NoFollowWalk::forEachEntry(fd, [&](int folderFd, const char* name, const struct stat& status) {
        const std::string path = prefix + name;
        if (S_ISDIR(status.st_mode) && depth + 1 == LessonFolderDepth) {
            if (found.folders.size() < MaxLessonFolders)
                found.folders.push_back({path, status.st_mtim, NoFollowWalk::diskUse(folderFd, name)});
            return true;
        }
        found.otherBytes += diskBytes(status);
        if (!S_ISDIR(status.st_mode))
            return true;
        const int child = NoFollowWalk::openFolder(folderFd, name);
        if (child >= 0) {
            collectLessonFolders(child, path + '/', depth + 1, found);
            ::close(child);
        }
        return true;
    });
}

int openLessonsFolder(const QString& lessons)
{
    return ::open(QFile::encodeName(lessons).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

LessonFiles::LessonFiles(QString localPath, std::optional<uid_t> owner, std::optional<uid_t> resultReader,
                         std::uint64_t bound)
    : localPath_(std::move(localPath))
    , owner_(owner)
    , resultReader_(resultReader)
    , bound_(bound)
{
}

bool LessonFiles::hasRoomFor(std::uint64_t bytes) const
{
    if (bytes > bound_)
        return false;
    const int fd = openLessonsFolder(localPath_ + LessonFolderName);
    if (fd < 0)
        return errno == ENOENT;
    LessonFolders found;
    collectLessonFolders(fd, {}, 0, found);
    ::close(fd);
    return found.used() <= bound_ - bytes;
}

LessonFiles::Room LessonFiles::makeRoomFor(std::uint64_t bytes, const QStringList& keep) const
{
    Room room;
    const int fd = openLessonsFolder(localPath_ + LessonFolderName);
    if (fd < 0) {
        room.fits = errno == ENOENT && bytes <= bound_;
        return room;
    }
    LessonFolders found;
    collectLessonFolders(fd, {}, 0, found);
    std::uint64_t used = found.used();
    const auto fits = [&] { return bytes <= bound_ && used <= bound_ - bytes; };
    // A folder the pupil made too large to count is no lesson's any more: it goes whenever it
    // may. Then the least recently changed go, as long as room is needed.
    std::sort(found.folders.begin(), found.folders.end(), [](const LessonFolder& a, const LessonFolder& b) {
        return std::tie(a.use.whole, a.modified.tv_sec, a.modified.tv_nsec, a.path)
            < std::tie(b.use.whole, b.modified.tv_sec, b.modified.tv_nsec, b.path);
    });
    const QString prefix = localPath_ + LessonFolderName + QLatin1Char('/');
    for (const LessonFolder& folder : found.folders) {
        if (folder.use.whole && fits())
            break;
        const QString path = prefix + QFile::decodeName(folder.path.c_str()) + QLatin1Char('/');
        if (keep.contains(path) || !NoFollowWalk::removeTree(fd, folder.path.c_str()))
            continue;
        room.removed << path;
        used -= std::min(used, folder.use.bytes);
        // The folders above go with their last lesson.
        std::string above = folder.path;
        for (int level = 1; level < LessonFolderDepth; ++level) {
            above.erase(above.rfind('/'));
            if (::unlinkat(fd, above.c_str(), AT_REMOVEDIR) != 0)
                break;
        }
    }
    ::close(fd);
    room.fits = fits();
    return room;
}

QStringList LessonFiles::pendingResults() const
{
    const std::optional<std::string> bytes = readRegularFile(localPath_ + PendingResultsFileName, 1 << 20);
    if (!bytes)
        return {};
    return QString::fromStdString(*bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void LessonFiles::setResultPending(const QString& folder, bool pending) const
{
    QStringList folders = pendingResults();
    const QStringList before = folders;
    folders.removeAll(folder);
    if (pending)
        folders << folder;
    // Only folders that are still there, and at most the newest MaxPendingResults.
    folders.removeIf([](const QString& path) { return !QFileInfo(path).isDir(); });
    if (folders.size() > MaxPendingResults)
        folders = folders.mid(folders.size() - MaxPendingResults);
    if (folders == before)
        return;
    try {
        writeFileAtomically(QFile::encodeName(localPath_ + PendingResultsFileName).toStdString(),
                            (folders.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString(), 0600);
    } catch (const std::exception&) {
        // Without the note the folder may go for room later; the lesson itself goes on.
    }
}

std::size_t LessonFiles::removeLeftoverTemporaries() const
{
    const std::string data = QFile::encodeName(localPath_).toStdString();
    const std::string lessons = QFile::encodeName(localPath_ + LessonFolderName).toStdString();
    return varnel::removeLeftoverTemporaries(data, false) + varnel::removeLeftoverTemporaries(lessons, true);
}

QString LessonFiles::folderOf(const LessonRecord& record) const
{
    QString folder = localPath_ + LessonFolderName + QLatin1Char('/');
    for (const auto row : {LessonRecord::SubjectArea, LessonRecord::Lesson, LessonRecord::Caption,
                           LessonRecord::DistributionIdent})
        folder += plainPart(record.text(row)) + QLatin1Char('/');
    return folder;
}

bool LessonFiles::createFolder(const QString& folder) const
{
    if (!QDir().mkpath(folder))
        return false;
    giveToOwner(folder);
    return true;
}

QString LessonFiles::documentName(const std::string& recordText, std::size_t prefixLength)
{
    const std::string name = recordText.size() > prefixLength ? recordText.substr(prefixLength) : std::string();
    return name.empty() ? QString() : plainPart(name);
}

bool LessonFiles::saveDocument(const QString& folder, const QString& name, const std::string& bytes, QString* error) const
{
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file name");
        return false;
    }
    const QString path = folder + name;
    try {
        writeFileAtomically(QFile::encodeName(path).toStdString(), bytes);
    } catch (const std::exception& failure) {
        if (error)
            *error = QString::fromStdString(failure.what());
        return false;
    }
    giveToOwner(path);
    if (!owner_ && resultReader_) {
        // Nobody owns the document, yet a result is read back with another user's rights: the
        // document (only what the console sent for the pupil) must be readable by that user.
        (void)::chmod(QFile::encodeName(path).constData(), 0644);
    }
    return true;
}

bool LessonFiles::writeNoFile() const
{
    try {
        writeFileAtomically(QFile::encodeName(noFilePath()).toStdString(), NoFileText);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> LessonFiles::resultBytes(const QString& resultPath, std::size_t cap, QString* error) const
{
    struct stat entry {};
    const QByteArray encoded = QFile::encodeName(resultPath);
    const bool missing = !resultPath.startsWith(QLatin1Char('/')) || (::lstat(encoded.constData(), &entry) != 0 && errno == ENOENT);
    if (missing)
        return readRegularFile(noFilePath(), cap, error); // the agent's own file
    if (isTemporaryFileName(QFile::encodeName(QFileInfo(resultPath).fileName()).toStdString())) {
        if (error)
            *error = resultPath + QStringLiteral(": a temporary file of a write");
        return std::nullopt;
    }
    return readRegularFile(resultPath, cap, error, resultReader_);
}

std::optional<std::string> LessonFiles::readRegularFile(const QString& path, std::size_t cap, QString* error,
                                                        std::optional<uid_t> reader)
{
    GuardedRead how;
    how.cap = cap;
    how.asUser = reader;
    how.deadline = ReadDeadline;
    GuardedBytes read = readGuardedFile(QFile::encodeName(path).toStdString(), how);
    if (!read && error)
        *error = QString::fromStdString(read.error);
    return std::move(read.bytes);
}

void LessonFiles::giveToOwner(const QString& path) const
{
    // lchown never follows a link: at worst a link the pupil planted changes owner, to the pupil.
    if (owner_)
        (void)::lchown(QFile::encodeName(path).constData(), *owner_, static_cast<gid_t>(-1));
}

} // namespace varnel::client
