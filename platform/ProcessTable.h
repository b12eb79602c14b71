#pragma once
// The process snapshot and the ending of a process, over /proc and signals. A process is named by
// the real path of its executable (/proc/PID/exe), so a program started through a symlink is
// named by the file it runs. Ending pins the process with a pidfd before it signals, so a process
// id reused in the meantime is never hit.
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

namespace varnel {

struct RunningProcess {
    pid_t pid = 0;
    std::string executable; // the real path of its executable
};

// Every process of `procRoot` whose executable can be read, by ascending process id. Kernel
// threads, and processes of other users when this program lacks the rights, are left out.
std::vector<RunningProcess> runningProcesses(const std::filesystem::path& procRoot = "/proc");

// Ends one process: SIGTERM, then SIGKILL once `killAfterMs` have passed, and reports when it has
// gone or `waitMs` have passed, whichever comes first. Main thread; never blocks.
class ProcessEnder : public QObject {
    Q_OBJECT
public:
    // `ended` is true when the process is gone; false when it could not be signalled (gone
    // already, another user's, or no longer running `executable`) or outlived the wait.
    using Done = std::function<void(bool ended)>;

    explicit ProcessEnder(QObject* parent = nullptr);
    ~ProcessEnder() override;

    // Ends `pid` when it still runs `executable`. One process at a time: a second call while one
    // is being ended reports false at once.
    void end(pid_t pid, const std::string& executable, int killAfterMs, int waitMs, Done done);
    bool busy() const { return pidfd_ >= 0; }

private:
    void finish(bool ended);
    void kill();

    int pidfd_ = -1;
    std::unique_ptr<QSocketNotifier> exited_;
    QTimer killTimer_;
    QTimer waitTimer_;
    Done done_;
};

} // namespace varnel
