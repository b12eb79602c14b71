#include "client/core/LessonFiles.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "common/LessonRecord.h"
#include "common/PlainName.h"

#include "platform/GuardedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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

// The bytes of the regular files below `folder` (links and other kinds not counted, never
// followed), counted only until they pass `enough`.
std::uint64_t bytesBelow(const std::filesystem::path& folder, std::uint64_t enough)
{
    namespace fs = std::filesystem;
    std::uint64_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end && total <= enough; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (!error && fs::is_regular_file(status))
            total += it->file_size(error);
        error.clear();
    }
    return total;
}

} // namespace

LessonFiles::LessonFiles(QString localPath, std::optional<uid_t> owner, std::optional<uid_t> resultReader)
    : localPath_(std::move(localPath))
    , owner_(owner)
    , resultReader_(resultReader)
{
}

bool LessonFiles::hasRoomFor(std::uint64_t bytes) const
{
    if (bytes > MaxLessonFolderBytes)
        return false;
    const std::uint64_t room = MaxLessonFolderBytes - bytes;
    return bytesBelow(QFile::encodeName(localPath_ + LessonFolderName).toStdString(), room) <= room;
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
