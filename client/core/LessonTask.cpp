#include "client/core/LessonTask.h"

#include "client/core/ClientHooks.h"
#include "client/core/CommandDispatcher.h"
#include "client/core/LessonRestrictions.h"
#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "common/BrowserFlags.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/LessonPackage.h"
#include "platform/DocumentOpener.h"
#include "platform/ProgramStarter.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <filesystem>

#include <memory>
#include <set>
#include <utility>

namespace varnel::client {

namespace {

QString fromAnsi(const std::string& text)
{
    return QString::fromStdString(cp1252ToUtf8(text));
}

std::string toAnsi(const QString& text)
{
    return utf8ToCp1252(text.toStdString());
}

// The planned minutes of row 11; nothing when the row is not a whole number.
std::optional<int> plannedMinutes(const LessonRecord& record)
{
    bool ok = false;
    const int minutes = fromAnsi(record.text(LessonRecord::Time)).trimmed().toInt(&ok);
    return ok ? std::optional<int>(minutes) : std::nullopt;
}

// The instruction types "Aufgabe" opens: those the lessons were made with, and their open
// counterparts.
bool opensInstruction(const QString& fileName)
{
    static const std::set<QString> types = {"DOC", "RTF", "XLS", "PDF", "ODT", "ODS"};
    return types.count(QFileInfo(fileName).suffix().toUpper()) > 0;
}

} // namespace

LessonTask::LessonTask(Parts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts))
{
    countdown_.setInterval(parts_.minuteMs);
    resultReaders_.setMaxThreadCount(2);
    folderWork_.setMaxThreadCount(1); // one walk at a time, in the order given
    connect(&countdown_, &QTimer::timeout, this, &LessonTask::countdownTick);
    // A document half written when the agent last ended is no document: it goes before any
    // lesson can name it (the walks below the pupil's folders run one after the other).
    folderWork_.start([this, lessonFiles = files()] {
        const std::size_t removed = lessonFiles.removeLeftoverTemporaries();
        QMetaObject::invokeMethod(
            this,
            [this, removed] {
                if (removed)
                    log(QStringLiteral("LESSON - %1 temporary files of an earlier run removed").arg(removed));
            },
            Qt::QueuedConnection);
    });
}

void LessonTask::registerWith(ClientHooks& hooks, CommandDispatcher& dispatcher)
{
    hooks.readLesson = [this](std::string package) { ReadLesson(package); };
    dispatcher.registerHandler("GET_WORKRESULT", [this](const CommandRequest& request) { sendWorkResult(request); });
    dispatcher.registerHandler("SET_WORKREADY", [this](const CommandRequest&) { setWorkReady(); });
    dispatcher.registerHandler("Set_LESSON_FREE", [this](const CommandRequest&) { setLessonFree(); });
}

void LessonTask::ReadLesson(const std::string& bytes)
{
    auto package = std::make_shared<LessonPackage>();
    try {
        *package = LessonPackage::load(bytes);
    } catch (const std::exception& error) {
        log(QStringLiteral("LESSON - package refused - ") + QString::fromStdString(error.what()));
        return;
    }
    if (!plannedMinutes(package->record)) {
        log(QStringLiteral("LESSON - package refused - the time is not a number"));
        return;
    }
    // Room is made beside the main thread, since the pupil decides how long his folders take to
    // walk; a package that comes meanwhile takes the place of one that waits for its turn.
    if (waiting_)
        log(QStringLiteral("LESSON - package replaced by a newer one before it was taken"));
    waiting_ = std::move(package);
    if (!makingRoom_)
        makeRoomForWaiting();
}

void LessonTask::makeRoomForWaiting()
{
    std::shared_ptr<const LessonPackage> package = std::exchange(waiting_, nullptr);
    if (!package)
        return;
    makingRoom_ = true;
    // Every lesson folder may go but the one this lesson is stored in, the last lesson's (which
    // the master may still fetch or open again), and those whose result waits for the master.
    const LessonFiles lessonFiles = files();
    QStringList needed = lessonFiles.pendingResults();
    needed << lessonFiles.folderOf(package->record);
    if (hasLesson_)
        needed << parts_.settings.lessonFolder;
    const std::uint64_t bytes =
        (package->instruction ? package->instruction->size() : 0) + (package->worksheet ? package->worksheet->size() : 0);
    folderWork_.start([this, lessonFiles, needed, bytes, package] {
        auto room = std::make_shared<const LessonFiles::Room>(lessonFiles.makeRoomFor(bytes, needed));
        QMetaObject::invokeMethod(
            this, [this, package, room] { roomMade(*package, *room); }, Qt::QueuedConnection);
    });
}

void LessonTask::roomMade(const LessonPackage& package, const LessonFiles::Room& room)
{
    makingRoom_ = false;
    for (const QString& folder : room.removed)
        log(QStringLiteral("LESSON - old lesson folder removed for room - ") + folder);
    if (waiting_) {
        // A newer package replaces this one at once: it is the one taken.
        makeRoomForWaiting();
        return;
    }
    if (!room.fits) {
        log(QStringLiteral("LESSON - package refused - the lesson folders would hold more than %1 bytes")
                .arg(parts_.lessonFolderBound));
        if (parts_.warn)
            parts_.warn(PcWarning::LessonRefused, true);
        return;
    }
    if (parts_.warn)
        parts_.warn(PcWarning::LessonRefused, false);
    takeLesson(package);
}

void LessonTask::takeLesson(const LessonPackage& package)
{
    // A new package replaces the task that may still run.
    countdown_.stop();
    const Phase was = std::exchange(phase_, Phase::Idle);
    if (was == Phase::Confirming)
        emit confirmationWithdrawn();
    if (was == Phase::Running)
        emit barHidden();
    if (was != Phase::Idle)
        parts_.restrictions.lessonEnded();
    if (std::exchange(kioskOpened_, false) && parts_.hideKiosk)
        parts_.hideKiosk();

    record_ = package.record;
    hasLesson_ = true;
    minutes_ = plannedMinutes(record_).value_or(0);
    parts_.documents.LessonTree = package.record.toTree();
    parts_.documents.PrgTree = package.programs.toTree();

    TMainObject& task = parts_.settings;
    const LessonFiles lessonFiles = files();
    task.lessonFolder = lessonFiles.folderOf(record_);
    if (!lessonFiles.createFolder(task.lessonFolder))
        log(QStringLiteral("LESSON - folder not created - ") + task.lessonFolder);
    task.instructionFileName = LessonFiles::documentName(record_.text(LessonRecord::Instruction), LessonFiles::InstructionPrefixLength);
    task.worksheetFileName = LessonFiles::documentName(record_.text(LessonRecord::Template), LessonFiles::WorksheetPrefixLength);
    storeDocuments(package);

    task.taskActive = true;
    task.lessonId = fromAnsi(record_.text(LessonRecord::DistributionIdent));
    // The names belong to this task's confirmation: a hand-in before it carries none, not those of
    // whoever confirmed the task before.
    task.className.clear();
    task.lastName.clear();
    task.firstName.clear();
    task.freeWorksheet = record_.flag(LessonRecord::IsFreeTemplate);
    task.freeWorksheetPath = fromAnsi(record_.text(LessonRecord::FreeTemplate));

    if (record_.flag(LessonRecord::IsRestriction))
        parts_.restrictions.ApplyLessonRestrictions(record_, parts_.documents.PrgTree);

    phase_ = Phase::Confirming;
    emit confirmationRequested(LessonSummary{fromAnsi(record_.text(LessonRecord::SubjectArea)),
                                             fromAnsi(record_.text(LessonRecord::Lesson)), minutesText()});
}

void LessonTask::storeDocuments(const LessonPackage& package)
{
    const LessonFiles lessonFiles = files();
    const TMainObject& task = parts_.settings;
    const auto store = [&](bool wanted, const std::optional<std::string>& bytes, const QString& name) {
        // A document that cannot be saved leaves its button enabled; it then opens nothing useful.
        if (!wanted)
            return false;
        QString error;
        if (!bytes)
            log(QStringLiteral("LESSON - document missing from the package - ") + name);
        else if (!lessonFiles.saveDocument(task.lessonFolder, name, *bytes, &error))
            log(QStringLiteral("LESSON - document not saved - ") + error);
        return true;
    };
    instructionEnabled_ = store(record_.flag(LessonRecord::IsInstruction), package.instruction, task.instructionFileName);
    // The same task sent again before the master fetched what the pupil handed in: the handed-in
    // worksheet stays, so the work is not replaced by an empty sheet before it is collected.
    const bool handedInWorkWaits = !record_.flag(LessonRecord::IsFreeTemplate) && lessonFiles.pendingResults().contains(task.lessonFolder)
        && QFileInfo(task.lessonFolder + task.worksheetFileName).isFile();
    if (handedInWorkWaits && record_.flag(LessonRecord::IsTemplate)) {
        log(QStringLiteral("LESSON - worksheet kept: its result waits for the master - ") + task.worksheetFileName);
        worksheetEnabled_ = true;
        return;
    }
    worksheetEnabled_ = store(record_.flag(LessonRecord::IsTemplate), package.worksheet, task.worksheetFileName);
}

std::optional<LessonTask::MissingEntry> LessonTask::confirm(const QString& klasse, const QString& name, const QString& vorname)
{
    if (klasse.isEmpty())
        return MissingEntry{ConfirmationBox::Klasse, ClassMissing};
    if (name.isEmpty())
        return MissingEntry{ConfirmationBox::Name, NameMissing};
    if (vorname.isEmpty())
        return MissingEntry{ConfirmationBox::Vorname, FirstNameMissing};
    TMainObject& task = parts_.settings;
    task.className = klasse;
    task.lastName = name;
    task.firstName = vorname;
    sendTaskLine("LESSON");
    return std::nullopt;
}

void LessonTask::confirmationClosed()
{
    // Also when the task was ended or replaced meanwhile: then no bar follows.
    if (phase_ != Phase::Confirming)
        return;
    startBar();
}

void LessonTask::startBar()
{
    phase_ = Phase::Running;
    remaining_ = minutes_;
    countdown_.start();
    emit barShown(TaskBarValues{fromAnsi(record_.text(LessonRecord::Lesson)),
                                QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
                                minutesText(), minutesText(), instructionEnabled_, worksheetEnabled_,
                                record_.flag(LessonRecord::IsBrowser)});
    if (record_.flag(LessonRecord::IsAutoOpen))
        openWorksheet();
}

void LessonTask::countdownTick()
{
    if (phase_ != Phase::Running)
        return;
    if (remaining_ >= 0) {
        --remaining_;
        emit remainingChanged(QString::number(remaining_) + QStringLiteral(" min."));
    } else if (record_.flag(LessonRecord::AutoStop)) {
        // The message says the results are handed in now, so they are, without a question the
        // pupil could answer No to and work on.
        emit informationRequested(TimeOutMessage);
        finish();
    }
}

void LessonTask::finish()
{
    if (phase_ == Phase::Idle)
        return;
    handIn();
    endTask();
}

void LessonTask::handIn()
{
    sendTaskLine("WORKRESULT");
    // A result in the lesson folder lies only here until the master fetches it.
    if (!parts_.settings.freeWorksheet)
        files().setResultPending(parts_.settings.lessonFolder, true);
}

void LessonTask::endTask()
{
    countdown_.stop();
    parts_.settings.taskActive = false;
    const Phase was = std::exchange(phase_, Phase::Idle);
    if (was == Phase::Confirming)
        emit confirmationWithdrawn();
    emit barHidden();
    parts_.restrictions.lessonEnded();
    // The browser the task opened goes with it: the pupil is not left in front of it.
    if (std::exchange(kioskOpened_, false) && parts_.hideKiosk)
        parts_.hideKiosk();
}

void LessonTask::openInstruction()
{
    const TMainObject& task = parts_.settings;
    if (!record_.flag(LessonRecord::IsInstruction))
        return;
    if (!opensInstruction(task.instructionFileName)) {
        instructionNotOpened(QStringLiteral("no program opens ") + task.instructionFileName);
        return;
    }
    // The pupil hears when the instruction sheet does not come, also when the opener fails afterwards.
    auto lateFailure = [self = QPointer<LessonTask>(this)](const std::string& reason) {
        if (self)
            self->instructionNotOpened(QString::fromStdString(reason));
    };
    const Result opened =
        parts_.documentOpener.open(QFile::encodeName(task.lessonFolder + task.instructionFileName).toStdString(), lateFailure);
    if (!opened)
        instructionNotOpened(QString::fromStdString(opened.error()));
}

void LessonTask::instructionNotOpened(const QString& reason)
{
    log(QStringLiteral("LESSON - Aufgabe - ") + reason);
    emit informationRequested(InstructionNotOpenedMessage);
}

void LessonTask::openWorksheet()
{
    const TMainObject& task = parts_.settings;
    const std::string worksheet = QFile::encodeName(task.lessonFolder + task.worksheetFileName).toStdString();
    const std::string program = QFile::encodeName(fromAnsi(record_.text(LessonRecord::OpenProgPath)).trimmed()).toStdString();
    // The pupil hears when the worksheet does not come, also when the opener fails afterwards.
    auto lateFailure = [self = QPointer<LessonTask>(this)](const std::string& reason) {
        if (self)
            self->worksheetNotOpened(reason);
    };
    std::error_code missing;
    const bool ownProgram = !program.empty() && std::filesystem::exists(program, missing);
    if (!program.empty() && !ownProgram)
        log(QStringLiteral("LESSON - Arbeitsblatt - the lesson's program is not on this PC: ") + QFile::decodeName(program.c_str()));
    // Without a program of its own here the worksheet opens in the desktop's default application.
    const Result opened = ownProgram ? parts_.programs.start(program, {worksheet}, lateFailure)
                                     : parts_.documentOpener.open(worksheet);
    if (!opened)
        worksheetNotOpened(opened.error());
}

void LessonTask::worksheetNotOpened(const std::string& reason)
{
    log(QStringLiteral("LESSON - Arbeitsblatt - ") + QString::fromStdString(reason));
    emit informationRequested(WorksheetNotOpenedMessage);
}

void LessonTask::openInternet()
{
    // A lesson without the browser has none to open ("Internet" is disabled then).
    if (phase_ == Phase::Idle || !record_.flag(LessonRecord::IsBrowser))
        return;
    // "1" opens the browser; the lesson's options follow, and position 8 hands the address over.
    std::string flags = "1" + record_.text(LessonRecord::Browser);
    if (flags.size() < BrowserFlags::OptionsLength)
        flags.resize(BrowserFlags::OptionsLength, '0');
    flags[static_cast<std::size_t>(BrowserSwitch::PassStartAddress)] = '1';
    // The pupil opened it from his task and goes back to the task with "Beenden", whatever the
    // lesson's options say.
    flags[static_cast<std::size_t>(BrowserSwitch::CloseAllowed)] = '1';
    std::string error;
    if (!parts_.openKiosk || !parts_.openKiosk(BrowserFlags(flags), cp1252ToUtf8(record_.text(LessonRecord::Url)), error)) {
        log(QStringLiteral("LESSON - Internet - ") + QString::fromStdString(error));
        return;
    }
    kioskOpened_ = true;
}

void LessonTask::sendWorkResult(const CommandRequest& request)
{
    const LessonFiles lessonFiles = files();
    if (!lessonFiles.writeNoFile())
        log(QStringLiteral("LESSON - NoFile.txt not written"));
    // The result is read with the pupil's rights by a child the pupil may stop: it is waited for
    // on a thread of its own, within the read's deadline, and answered from here when it is done.
    // The task ends now, whatever the read brings.
    resultReaders_.start([this, lessonFiles, path = resultPath(), folder = parts_.settings.lessonFolder,
                          connection = request.connection] {
        auto error = std::make_shared<QString>();
        auto result = std::make_shared<std::optional<std::string>>(lessonFiles.resultBytes(path, LessonFiles::ResultCap, error.get()));
        QMetaObject::invokeMethod(
            this,
            [this, lessonFiles, folder, connection, result, error] {
                if (answerWorkResult(connection, *result, *error) && !folder.isEmpty())
                    lessonFiles.setResultPending(folder, false);
                emit workResultAnswered(result->has_value());
            },
            Qt::QueuedConnection);
    });
    endTask();
}

bool LessonTask::answerWorkResult(const CommandConnection& connection, const std::optional<std::string>& result,
                                  const QString& error)
{
    if (!result) {
        log(QStringLiteral("LESSON - result not sent - ") + error);
        connection.close(); // nothing comes: the master need not wait for it
        return false;
    }
    if (!connection.sendBlock(*result)) {
        log(QStringLiteral("LESSON - result not sent"));
        return false;
    }
    return true;
}

void LessonTask::setWorkReady()
{
    handIn();
    endTask();
}

void LessonTask::setLessonFree()
{
    // Without a lesson there is nothing to reopen: no task without a bar, no way to hand in.
    if (!hasLesson_) {
        log(QStringLiteral("LESSON - Set_LESSON_FREE without a lesson"));
        return;
    }
    parts_.settings.taskActive = true;
    parts_.restrictions.lessonReopened(record_, parts_.documents.PrgTree);
    startBar();
    emit informationRequested(ReopenedMessage);
}

QString LessonTask::resultPath() const
{
    const TMainObject& task = parts_.settings;
    return task.freeWorksheet ? task.freeWorksheetPath : task.lessonFolder + task.worksheetFileName;
}

void LessonTask::sendTaskLine(const char* keyword)
{
    const TMainObject& task = parts_.settings;
    // Quoted fields with inner quotes doubled: a quote in a name cannot shift the ident or the PC.
    const std::string line = CommandLineWriter(keyword)
                                 .quoted(toAnsi(task.className))
                                 .quoted(toAnsi(task.lastName))
                                 .quoted(toAnsi(task.firstName))
                                 .bareWithStrayQuote(toAnsi(task.lessonId))
                                 .quoted(toAnsi(task.ClientSign))
                                 .line();
    if (!parts_.sendToMaster || !parts_.sendToMaster(line))
        log(QStringLiteral("LESSON - ") + QLatin1String(keyword) + QStringLiteral(" not sent"));
}

QString LessonTask::minutesText() const
{
    return fromAnsi(record_.text(LessonRecord::Time)) + QStringLiteral(" min");
}

LessonFiles LessonTask::files() const
{
    return LessonFiles(parts_.settings.LOCALPATH, parts_.pupil, parts_.resultReader ? parts_.resultReader : parts_.pupil,
                       parts_.lessonFolderBound);
}

void LessonTask::log(const QString& text) const
{
    if (parts_.log)
        parts_.log(text);
}

} // namespace varnel::client
