#include "master/core/lessons/LessonResultsTools.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Distributions.h"
#include "master/core/lessons/LessonResultsFolder.h"
#include "platform/DocumentOpener.h"
#include "platform/SecretFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <filesystem>

namespace varnel::master::lessons {

namespace {

namespace fs = std::filesystem;

// A folder path without its final slash, so its last part is the folder's own name.
fs::path pathOf(const QString& path)
{
    fs::path folder(QFile::encodeName(path).toStdString());
    folder = folder.lexically_normal();
    return folder.filename().empty() ? folder.parent_path() : folder;
}

QString nameOf(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.filename().string()));
}

// True when `folder` lies below `top` and every folder from `top` down to it is a real folder,
// not a link that could lead elsewhere.
bool isRealFolderBelow(const fs::path& folder, const fs::path& top)
{
    const fs::path relative = folder.lexically_relative(top);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return false;
    fs::path level = top;
    for (const fs::path& part : relative) {
        level /= part;
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(level, ec)))
            return false;
    }
    return true;
}

// Copies every plain file of `source` into `target` under its own name. A file of that name is
// replaced through a temporary copy, so a failed copy keeps the old one. The copies are the
// teacher's alone (or the group's, in a folder shared with one), whatever mode the results have.
// The names not copied.
QStringList copyFiles(const fs::path& source, const fs::path& target)
{
    QStringList failed;
    std::error_code ec;
    const auto mode = fs::perms(secretFileMode(target));
    for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
        std::error_code fileError;
        if (entry.is_symlink(fileError) || !entry.is_regular_file(fileError))
            continue;
        const fs::path partial = target / ("." + entry.path().filename().string() + ".part");
        fs::remove(partial, fileError);
        fs::copy_file(entry.path(), partial, fileError);
        if (!fileError)
            fs::permissions(partial, mode, fs::perm_options::replace, fileError);
        if (!fileError)
            fs::rename(partial, target / entry.path().filename(), fileError);
        if (fileError) {
            qCWarning(masterLog) << "export of" << entry.path().c_str() << "failed:" << fileError.message().c_str();
            fs::remove(partial, ec);
            failed << nameOf(entry.path());
        }
    }
    return failed;
}

// Removes the files of `folder` (never what its subfolders hold), then `folder` and the folders
// above it up to `top` (not `top` itself), each only while it is empty. Nothing happens unless
// `folder` is a real folder below `top`.
void removeResults(const fs::path& folder, const fs::path& top)
{
    if (!isRealFolderBelow(folder, top))
        return;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::error_code fileError;
        if (entry.is_symlink(fileError) || !entry.is_directory(fileError))
            fs::remove(entry.path(), fileError);
    }
    for (fs::path level = folder; level != top; level = level.parent_path())
        if (!fs::remove(level, ec))
            return;
}

// The extensions whose results open: the Office types, their OpenDocument kin and the pictures.
const QStringList& openedExtensions()
{
    static const QStringList extensions{QStringLiteral(".TXT"), QStringLiteral(".RTF"), QStringLiteral(".DOC"),
        QStringLiteral(".XLS"), QStringLiteral(".PPT"), QStringLiteral(".PDF"), QStringLiteral(".ODT"),
        QStringLiteral(".ODS"), QStringLiteral(".ODP"), QStringLiteral(".BMP"), QStringLiteral(".JPG"),
        QStringLiteral(".JPEG"), QStringLiteral(".JPE"), QStringLiteral(".JFIF"), QStringLiteral(".GIF"),
        QStringLiteral(".TIF"), QStringLiteral(".TIFF"), QStringLiteral(".PNG"), QStringLiteral(".ICO")};
    return extensions;
}

QString distributionOf(const LessonTreeRow& row)
{
    return row.isPupil() ? row.parentIdent : row.ident;
}

} // namespace

LessonResultsTools::LessonResultsTools(TMainObject& mainObject, DocumentOpener& documents, QObject* parent)
    : QObject(parent), main(mainObject), opener(documents)
{
}

QString LessonResultsTools::ExportDoneMessage(const QString& target)
{
    return QStringLiteral("Export erfolgreich nach \r") + target + QStringLiteral("\r") + QStringLiteral(" ausgeführt.");
}

QString LessonResultsTools::ExportFailedMessage(const QString& target, const QStringList& files)
{
    return QStringLiteral("Folgende Dateien konnten nicht nach \r") + target + QStringLiteral("\rkopiert werden:\r")
        + files.join(QStringLiteral("\r"));
}

bool LessonResultsTools::OpensExtension(const QString& extension)
{
    return openedExtensions().contains(extension.toUpper());
}

bool LessonResultsTools::isAvailable(LessonTool tool, const LessonTreeRow& row) const
{
    const bool results = row.level == LessonRowLevel::Distribution || row.isPupil();
    switch (tool) {
    case LessonTool::OpenDocument:
    case LessonTool::ExportResults:
    case LessonTool::DeleteDistribution:
        return results;
    case LessonTool::Snapshot:
        return row.isOnline() && main.hasOpener(&TMainObject::snapshotSourceRequested);
    case LessonTool::RemoteControl:
        return row.isOnline() && main.hasOpener(&TMainObject::vncWindowRequested);
    case LessonTool::Message:
        return row.isOnline() && main.hasOpener(&TMainObject::clientMessageRequested);
    case LessonTool::SeatPlan:
        return row.isOnline() && main.hasOpener(&TMainObject::seatPlanRequested);
    case LessonTool::RunningApps:
        return row.isOnline() && main.hasOpener(&TMainObject::runningAppsRequested);
    }
    return false;
}

void LessonResultsTools::run(LessonTool tool, const LessonTreeRow& row)
{
    if (!isAvailable(tool, row)) {
        qCInfo(masterLog) << "lesson tool" << int(tool) << "refused for the row" << row.sign;
        return;
    }
    switch (tool) {
    case LessonTool::OpenDocument:
        OpenDocument(row);
        return;
    case LessonTool::ExportResults:
        emit exportFolderRequested(distributionOf(row));
        return;
    case LessonTool::DeleteDistribution:
        DeleteDistribution(row);
        return;
    case LessonTool::Snapshot:
        main.SetSnapshotSource(row.connectIp, row.sign, row.roomSign);
        main.RequestSnapshot(row.connectIp);
        return;
    case LessonTool::RemoteControl:
        main.OpenVncWindow(row.connectIp, row.sign, row.roomSign);
        return;
    case LessonTool::Message:
        main.OpenClientMessage(row.roomSign, row.sign);
        return;
    case LessonTool::SeatPlan:
        main.ShowPlanFor(row.sign);
        return;
    case LessonTool::RunningApps:
        main.OpenRunningApps(row.connectIp, row.roomSign, row.sign);
        return;
    }
}

void LessonResultsTools::OpenDocument(const LessonTreeRow& row)
{
    std::optional<db::Distributions::PupilResult> result;
    if (row.isPupil()) {
        try {
            result = db::Distributions(main.Connection()).resultOf(row.ident, row.parentIdent);
        } catch (const db::DatabaseError& error) {
            main.Prompt().error(error.message());
            return;
        }
    }
    if (!result || result->worksheet.isEmpty()) {
        main.Prompt().information(NoDocumentMessage);
        return;
    }
    const QString extension = LessonResultsFolder::extensionOf(result->worksheet);
    if (!OpensExtension(extension)) {
        main.Prompt().information(NoApplicationMessage);
        return;
    }
    const QString folder = LessonResultsFolder::path(main.DataDir, main.SignedInUser.USR_LOGINNAME,
        result->folder.lesson, result->folder.className, result->folder.date);
    // The name the result was stored under; a result stored before names were recorded has the
    // name the fetch gives it.
    const QString name = !result->resultFile.isEmpty() ? LessonResultsFolder::safePart(result->resultFile)
        : LessonResultsFolder::resultName(result->firstName, result->lastName, result->lesson, result->worksheet,
              row.sign, result->sameNames);
    const QString file = folder.isEmpty() ? QString() : folder + name;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        main.Prompt().information(NoDocumentMessage);
        return;
    }
    // The application may still fail to start after the hand-over: the teacher hears of it then.
    QPointer<LessonResultsTools> self = this;
    const Result opened = opener.open(QFile::encodeName(file).toStdString(), [self, file](const std::string& reason) {
        qCWarning(masterLog) << "result" << file << "not opened:" << reason.c_str();
        if (self)
            self->main.Prompt().information(NoApplicationMessage + QStringLiteral("\r\r") + QString::fromStdString(reason));
    });
    if (!opened) {
        qCWarning(masterLog) << "result" << file << "not opened:" << opened.error().c_str();
        main.Prompt().information(NoApplicationMessage);
    }
}

void LessonResultsTools::ExportTo(const QString& distributionIdent, const QString& folder)
{
    if (folder.isEmpty())
        return;
    std::optional<db::Distributions::ResultsFolderNames> names;
    try {
        names = db::Distributions(main.Connection()).resultsFolderOf(distributionIdent);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return;
    }
    if (!names)
        return;
    const QString login = main.SignedInUser.USR_LOGINNAME;
    const QString source = LessonResultsFolder::path(main.DataDir, login, names->lesson, names->className, names->date);
    // The same folders below the chosen one as below the data folder.
    const QString target = LessonResultsFolder::path(QDir(folder).path() + QLatin1Char('/'), login, names->lesson,
        names->className, names->date);
    if (source.isEmpty() || target.isEmpty()) {
        qCWarning(masterLog) << "no results folder for the distribution" << distributionIdent;
        return;
    }
    // A target that cannot be made fails every copy, and so names every file.
    QDir().mkpath(target);
    const QStringList failed = copyFiles(pathOf(source), pathOf(target));
    if (failed.isEmpty())
        main.Prompt().information(ExportDoneMessage(target));
    else
        main.Prompt().error(ExportFailedMessage(target, failed));
}

void LessonResultsTools::DeleteDistribution(const LessonTreeRow& row)
{
    if (!main.Prompt().ask(DeleteQuestion)) // Yes and No
        return;
    const QString distribution = distributionOf(row);
    std::optional<db::Distributions::ResultsFolderNames> names;
    try {
        db::Distributions distributions(main.Connection());
        names = distributions.resultsFolderOf(distribution);
        distributions.deleteDistribution(distribution);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return;
    }
    if (names) {
        const QString login = main.SignedInUser.USR_LOGINNAME;
        const QString folder =
            LessonResultsFolder::path(main.DataDir, login, names->lesson, names->className, names->date);
        const QString top = LessonResultsFolder::teacherRoot(main.DataDir, login);
        if (!folder.isEmpty())
            removeResults(pathOf(folder), pathOf(top));
    }
    emit lessonViewChanged();
}

} // namespace varnel::master::lessons
