#pragma once
// The process snapshot and the ending of a process, over /proc and signals. A process is named by
// the real path of its executable (/proc/PID/exe), so a program started through a symlink is
// named by the file it runs. Ending pins the process with a pidfd before it signals, so a process
// id reused in the meantime is never hit, and checks what it runs and whose it is before each
// signal.
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

namespace varnel {

struct RunningProcess {
    pid_t pid = 0;
    std::string executable; // the real path of its executable
    uid_t realUid = static_cast<uid_t>(-1);
    uid_t effectiveUid = static_cast<uid_t>(-1);

    // The process runs as `uid` and only as `uid`: a set-user-id program that user started runs
    // with another's rights and is not the user's.
    bool belongsTo(uid_t uid) const { return realUid == uid && effectiveUid == uid; }
};

// Every process of `procRoot` whose executable can be read, by ascending process id. Kernel
// threads, and processes of other users when this program lacks the rights, are left out.
std::vector<RunningProcess> runningProcesses(const std::filesystem::path& procRoot = "/proc");

// The processes of one user (RunningProcess::belongsTo), without this program's own process.
// The system's user root has none here: its processes are the system's.
std::vector<RunningProcess> processesOfUser(uid_t uid, const std::filesystem::path& procRoot = "/proc");

// Ends one process: SIGTERM, then SIGKILL once `killAfterMs` have passed (each only while the
// process still runs the executable and, after onlyOfUser, is that user's), and reports when it has
// gone or `waitMs` have passed, whichever comes first. Main thread; never blocks.
class ProcessEnder : public QObject {
    Q_OBJECT
public:
    // `ended` is true when the process is gone; false when it could not be signalled (gone
    // already, another user's, or no longer running `executable`) or outlived the wait.
    using Done = std::function<void(bool ended)>;

    explicit ProcessEnder(QObject* parent = nullptr);
    ~ProcessEnder() override;

    // Ends `pid` when it still runs `executable` (and, after onlyOfUser, belongs to that user).
    // One process at a time: a second call while one is being ended reports false at once.
    void end(pid_t pid, const std::string& executable, int killAfterMs, int waitMs, Done done);
    // From now on ends only processes of `uid` (processesOfUser), checked on the pinned process.
    void onlyOfUser(uid_t uid) { user_ = uid; }
    bool busy() const { return pidfd_ >= 0; }

private:
    void finish(bool ended);
    void kill();
    // Sends `signal` when the pinned process still runs the executable and belongs to the user.
    bool signalIfStillAllowed(int signal);

    int pidfd_ = -1;
    pid_t pid_ = 0;
    std::string executable_;
    std::optional<uid_t> user_;
    std::unique_ptr<QSocketNotifier> exited_;
    QTimer killTimer_;
    QTimer waitTimer_;
    Done done_;
};

} // namespace varnel
