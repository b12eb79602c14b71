#include "client/core/LessonFiles.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "common/LessonRecord.h"
#include "common/PlainName.h"

#include "platform/GuardedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnel::client {

namespace {

QString plainPart(const std::string& recordText)
{
    return QString::fromStdString(plainName(cp1252ToUtf8(recordText)));
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A walk below a folder that never follows a link: every folder is opened by name relative to
// the open folder above it with O_NOFOLLOW, so a pupil who swaps a folder for a link meanwhile
// makes the open fail, never leads the walk (or a removal as root) elsewhere. Bounded in the
// entries it visits and in depth, since the pupil writes below it.
class NoFollowWalk {
public:
    static constexpr std::size_t MaxEntries = 200000;
    static constexpr int MaxDepth = 32;

    // The disk space (allocated blocks, each inode once) of everything below `folder`, the folder
    // itself not counted, counted until it passes `enough`; nothing when the walk was cut short
    // (too many entries, too deep) or `folder` is no folder (a missing one holds 0).
    std::optional<std::uint64_t> diskBytes(const std::string& folder, std::uint64_t enough)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? std::optional<std::uint64_t>(0) : std::nullopt;
        total_ = 0;
        enough_ = enough;
        complete_ = true;
        count(fd, 0);
        return complete_ || total_ > enough_ ? std::optional<std::uint64_t>(total_) : std::nullopt;
    }

    // Removes the folder `name` in the open folder `parentFd` with everything in it; false when
    // something stayed.
    bool removeFolder(int parentFd, const char* name)
    {
        visited_ = 0;
        return remove(parentFd, name, 0);
    }

private:
    // Calls `each(fd, entryName, status)` for the entries of the open folder `fd` (which it closes).
    template <typename Each>
    bool forEachEntry(int fd, Each each)
    {
        DIR* folder = ::fdopendir(fd);
        if (!folder) {
            ::close(fd);
            return false;
        }
        bool whole = true;
        while (const dirent* entry = ::readdir(folder)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            if (++visited_ > MaxEntries) {
                whole = false;
                break;
            }
            struct stat status {};
            if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!each(::dirfd(folder), entry->d_name, status)) {
                whole = false;
                break;
            }
        }
        ::closedir(folder);
        return whole;
    }

    void count(int fd, int depth)
    {
        const bool whole = forEachEntry(fd, [&](int folderFd, const char* name, const struct stat& status) {
            const bool shared = !S_ISDIR(status.st_mode) && status.st_nlink > 1;
            if (!shared || inodes_.insert({status.st_dev, status.st_ino}).second)
                total_ += std::uint64_t(status.st_blocks) * 512;
            if (total_ > enough_)
                return false;
            if (!S_ISDIR(status.st_mode))
                return true;
            if (depth + 1 > MaxDepth) {
                complete_ = false;
                return false;
            }
            const int child = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                count(child, depth + 1);
            return complete_ && total_ <= enough_;
        });
        if (!whole && total_ <= enough_)
            complete_ = false;
    }

    bool remove(int parentFd, const char* name, int depth)
    {
        if (depth > MaxDepth)
            return false;
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) // swapped for something else meanwhile: that goes as it is
            return ::unlinkat(parentFd, name, 0) == 0;
        const bool emptied = forEachEntry(fd, [&](int folderFd, const char* entry, const struct stat& status) {
            if (S_ISDIR(status.st_mode))
                return remove(folderFd, entry, depth + 1);
            return ::unlinkat(folderFd, entry, 0) == 0 || errno == ENOENT;
        });
        return emptied && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
    }

    std::uint64_t total_ = 0;
    std::uint64_t enough_ = 0;
    bool complete_ = true;
    std::size_t visited_ = 0;
    std::set<std::pair<dev_t, ino_t>> inodes_;
};

// A lesson folder: "Lesson/" + subject area + lesson + caption + ident.
struct LessonFolder {
    std::string path; // relative to "Lesson/"
    timespec modified{};
};

constexpr int LessonFolderDepth = 4;
constexpr std::size_t MaxLessonFolders = 20000;

// The lesson folders below the open folder `fd` (which it closes), at most MaxLessonFolders.
void collectLessonFolders(int fd, const std::string& prefix, int depth, std::vector<LessonFolder>& found)
{
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 || found.size() >= MaxLessonFolders)
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const std::string path = prefix + entry->d_name;
        if (depth + 1 == LessonFolderDepth) {
            found.push_back({path, status.st_mtim});
            continue;
        }
        const int child = ::openat(::dirfd(folder), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            collectLessonFolders(child, path + '/', depth + 1, found);
    }
    ::closedir(folder);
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

std::optional<std::uint64_t> LessonFiles::usedBytes(std::uint64_t enough) const
{
    return NoFollowWalk().diskBytes(QFile::encodeName(localPath_ + LessonFolderName).toStdString(), enough);
}

bool LessonFiles::hasRoomFor(std::uint64_t bytes) const
{
    if (bytes > bound_)
        return false;
    const std::uint64_t room = bound_ - bytes;
    const std::optional<std::uint64_t> used = usedBytes(room);
    return used && *used <= room;
}

QStringList LessonFiles::makeRoomFor(std::uint64_t bytes, const QStringList& keep) const
{
    QStringList removed;
    const std::string lessons = QFile::encodeName(localPath_ + LessonFolderName).toStdString();
    const int fd = ::open(lessons.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return removed;
    std::vector<LessonFolder> folders;
    collectLessonFolders(::dup(fd), {}, 0, folders);
    std::sort(folders.begin(), folders.end(), [](const LessonFolder& a, const LessonFolder& b) {
        return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.path) < std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.path);
    });
    const QString prefix = localPath_ + LessonFolderName + QLatin1Char('/');
    constexpr std::uint64_t everything = std::numeric_limits<std::uint64_t>::max();
    // Counted once, then less what each removal freed; counted again only after a walk was cut short.
    std::optional<std::uint64_t> used = usedBytes(everything);
    const auto fits = [&] { return bytes <= bound_ && used && *used <= bound_ - bytes; };
    for (const LessonFolder& folder : folders) {
        if (fits())
            break;
        const QString path = prefix + QFile::decodeName(folder.path.c_str()) + QLatin1Char('/');
        if (keep.contains(path))
            continue;
        const std::optional<std::uint64_t> size = NoFollowWalk().diskBytes(lessons + '/' + folder.path, everything);
        if (!NoFollowWalk().removeFolder(fd, folder.path.c_str()))
            continue;
        removed << path;
        used = used && size ? std::optional<std::uint64_t>(*used - std::min(*used, *size)) : usedBytes(everything);
        // The folders above go with their last lesson.
        std::string above = folder.path;
        for (int level = 1; level < LessonFolderDepth; ++level) {
            above.erase(above.rfind('/'));
            if (::unlinkat(fd, above.c_str(), AT_REMOVEDIR) != 0)
                break;
        }
    }
    ::close(fd);
    return removed;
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
