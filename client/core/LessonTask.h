#pragma once
// A lesson task on the pupil PC, from the package to the result. `ReadLesson` stores the package's
// documents in the lesson folder, takes the task into `TMainObject`, applies the lesson's
// restrictions and asks the pupil to confirm receipt (`LESSON`); the task bar then counts the
// minutes down. The task ends with "Beenden" (`WORKRESULT`), at the time-out of a lesson that is
// collected automatically, or by the master (`GET_WORKRESULT`, `SET_WORKREADY`); `Set_LESSON_FREE`
// opens it again with the full time.
//
// The windows show what the signals ask for and report back through the public calls, so
// everything here runs without widgets. Nothing waits: the confirmation is asked while further
// commands go on, and a command that ends the task meanwhile withdraws it, so no bar follows.
#include "client/core/LessonFiles.h"
#include "common/LessonRecord.h"
#include "common/PcWarningsLine.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnel {
class BrowserFlags;
class DocumentOpener;
struct LessonPackage;
class ProgramStarter;
} // namespace varnel

namespace varnel::client {

class CommandConnection;
struct CommandRequest;
class CommandDispatcher;
struct ClientHooks;
class LessonRestrictions;
class TMainObject;
class TreeManager;

// What the confirmation dialog shows of the task.
struct LessonSummary {
    QString subjectArea; // "Sachgebiet"
    QString topic;       // "Thema"
    QString time;        // "Zeit": the minutes + " min"
};

// The task bar's values when it is shown.
struct TaskBarValues {
    QString task;      // "Aufgabe"
    QString startTime; // "Startzeit"
    QString total;     // "Zeit gesamt"
    QString remaining; // "verbleibend"
    bool instructionEnabled = false; // "Aufgabe"
    bool worksheetEnabled = false;   // "Arbeitsblatt"
    bool internetEnabled = false;    // "Internet": the lesson opens the kiosk browser
};

class LessonTask : public QObject {
    Q_OBJECT
public:
    static constexpr int MinuteMs = 60000;

    static inline const QString TimeOutMessage = QStringLiteral(
        "Die vorgegebene Zeit für die Aufgabe ist abgelaufen!\rDie Ergebnisse werden jetzt übermittelt.");
    static inline const QString FinishQuestion = QStringLiteral(
        "Sind Sie sicher, dass Sie die Aufgabe beenden wollen?\r\rACHTUNG!\rDie Wiederaufnahme zur späteren Bearbeitung "
        "ist nicht möglich!");
    static inline const QString ReopenedMessage = QStringLiteral(
        "Die Aufgabe wurde erneut zur Bearbeitung freigegeben! Sie können Ihre Arbeit fortsetzen");
    static inline const QString WorksheetNotOpenedMessage = QStringLiteral(
        "Das Arbeitsblatt kann nicht geöffnet werden: Auf diesem PC ist kein Programm dafür vorhanden, oder es ließ "
        "sich nicht starten.");
    static inline const QString InstructionNotOpenedMessage = QStringLiteral(
        "Die Aufgabenstellung kann nicht geöffnet werden: Auf diesem PC ist kein Programm dafür vorhanden, oder es "
        "ließ sich nicht starten.");
    static inline const QString ClassMissing = QStringLiteral("Die Klasse muss angegeben werdeb!");
    static inline const QString NameMissing = QStringLiteral("Der Name muss angegeben werdeb!");
    static inline const QString FirstNameMissing = QStringLiteral("Der Vorname muss angegeben werdeb!");

    struct Parts {
        TMainObject& settings;
        TreeManager& documents;
        LessonRestrictions& restrictions;
        // Opens a document in the desktop's default application, as the pupil.
        DocumentOpener& documentOpener;
        // Starts the worksheet's program (a desktop entry) with the worksheet, as the pupil.
        ProgramStarter& programs;
        // The kiosk browser with its flags and start address; false with `error` when it cannot open.
        std::function<bool(const BrowserFlags& flags, const std::string& address, std::string& error)> openKiosk;
        // Writes one line to the master (CR LF included); false when it cannot.
        std::function<bool(const std::string& line)> sendToMaster;
        std::function<void(const QString&)> log;
        // The pupil's user, who owns the lesson folder; none when the agent runs as the pupil.
        std::optional<uid_t> pupil;
        int minuteMs = MinuteMs;
        // The user whose rights the result is read with, when it is not `pupil` (an agent that
        // runs as root and knows no pupil reads with an unprivileged user's rights).
        std::optional<uid_t> resultReader;
        // What the lesson folders may take together on disk.
        std::uint64_t lessonFolderBound = LessonFiles::MaxLessonFolderBytes;
        // Tells the console of a warning that holds or no longer does (PcWarningsReporter::set):
        // LessonRefused while the last lesson found no room.
        std::function<void(PcWarning warning, bool on)> warn;
        // Hides the kiosk browser (the task that opened it has ended).
        std::function<void()> hideKiosk = {};
    };

    // The box of the confirmation dialog that is still empty, with its message.
    enum class ConfirmationBox { Klasse, Name, Vorname };
    struct MissingEntry {
        ConfirmationBox box;
        QString message;
    };

    explicit LessonTask(Parts parts, QObject* parent = nullptr);

    // Plugs into the agent: `readLesson` and the three commands.
    void registerWith(ClientHooks& hooks, CommandDispatcher& dispatcher);

    // A package from `LessonPort`. A package that cannot be read (or expands past the bounds of
    // a real one, common/DocumentLimits.h), has under 36 rows, a time that is not a whole
    // number, or documents the lesson folders have no room for, changes nothing. For room,
    // lesson folders go that no task needs any more (LessonFiles::makeRoomFor): every one but the
    // folder of the last lesson taken (which the master may still fetch or open again), of this
    // one, and those whose result was handed in and not fetched (LessonFiles::pendingResults).
    // Room is made on a thread of its own, and the lesson taken (`confirmationRequested`) once
    // it is; a package that comes meanwhile replaces the one that waits. A lesson that still
    // does not fit is reported to the console (LessonRefused).
    void ReadLesson(const std::string& package);

    // "Bestätigen" with the three boxes: the first empty box and its message, or nothing when
    // the pupil's names are stored and `LESSON` has gone out.
    std::optional<MissingEntry> confirm(const QString& klasse, const QString& name, const QString& vorname);
    // The confirmation dialog has closed, whichever way: the task bar comes.
    void confirmationClosed();

    // The task bar's buttons. "Beenden" asks `FinishQuestion` first and calls `finish` on Yes.
    void finish();
    void openInstruction();
    void openWorksheet();
    // "Internet", only for a lesson that asks for the browser: the kiosk browser with the
    // lesson's options, which the pupil can always leave again ("Beenden"); it goes when the task
    // ends.
    void openInternet();

    // The countdown's tick (every minute while the bar runs).
    void countdownTick();

    // The master's commands.
    // GET_WORKRESULT: the task ends at once; the result goes out when it has been read, on a thread
    // of its own (or the connection is closed without one when it cannot be read).
    void sendWorkResult(const CommandRequest& request);
    void setWorkReady();                                // SET_WORKREADY
    void setLessonFree();                               // Set_LESSON_FREE

    bool isConfirming() const { return phase_ == Phase::Confirming; }
    bool isRunning() const { return phase_ == Phase::Running; }
    int remainingMinutes() const { return remaining_; }
    const QTimer& countdown() const { return countdown_; }
    const LessonRecord& record() const { return record_; }

signals:
    // Show the confirmation dialog with these values and empty boxes.
    void confirmationRequested(const LessonSummary& summary);
    // The task ended while the pupil was confirming: close the dialog.
    void confirmationWithdrawn();
    void barShown(const TaskBarValues& values);
    void remainingChanged(const QString& remaining);
    void barHidden();
    // An information message with the button OK.
    void informationRequested(const QString& text);
    // A `GET_WORKRESULT` has been answered: with the result, or (false) without one.
    void workResultAnswered(bool sent);

private:
    enum class Phase { Idle, Confirming, Running };

    // Makes room for the package that waits, beside the main thread; `roomMade` follows.
    void makeRoomForWaiting();
    void roomMade(const LessonPackage& package, const LessonFiles::Room& room);
    void takeLesson(const LessonPackage& package);
    void storeDocuments(const LessonPackage& package);
    // WORKRESULT, and the lesson folder noted as holding a result the master has not fetched.
    void handIn();
    void worksheetNotOpened(const std::string& reason);
    void instructionNotOpened(const QString& reason);
    // Sends the result read for GET_WORKRESULT; true when it went out.
    bool answerWorkResult(const CommandConnection& connection, const std::optional<std::string>& result, const QString& error);
    void startBar();
    void endTask();
    void sendTaskLine(const char* keyword);
    QString minutesText() const;
    QString resultPath() const;
    LessonFiles files() const;
    void log(const QString& text) const;

    Parts parts_;
    LessonRecord record_;
    bool hasLesson_ = false;
    bool instructionEnabled_ = false;
    bool worksheetEnabled_ = false;
    bool kioskOpened_ = false; // this task opened the kiosk browser
    Phase phase_ = Phase::Idle;
    int minutes_ = 0;
    int remaining_ = 0;
    QTimer countdown_;
    // The package that waits for room, and whether room is being made for one.
    std::shared_ptr<const LessonPackage> waiting_;
    bool makingRoom_ = false;
    // Where results are read, and where the pupil's lesson folders are walked (declared last:
    // each waits for its work under way when the task goes).
    QThreadPool resultReaders_;
    QThreadPool folderWork_;
};

} // namespace varnel::client
