#include "platform/ProcessTable.h"

#include "platform/ProcessStatus.h"

#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace varnel {
namespace {

int openPidfd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool signalPidfd(int pidfd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

std::string executableOf(const fs::path& processFolder)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(processFolder / "exe", ec);
    return ec ? std::string() : target.string();
}

// The real and effective user of a process, from its status.
void readUsers(const fs::path& processFolder, RunningProcess& process)
{
    const std::optional<ProcessStatus> status = ProcessStatus::of(process.pid, processFolder.parent_path());
    if (!status || !status->realUid || !status->effectiveUid)
        return;
    process.realUid = *status->realUid;
    process.effectiveUid = *status->effectiveUid;
}

RunningProcess processAt(const fs::path& processFolder, pid_t pid)
{
    RunningProcess process{pid, executableOf(processFolder)};
    readUsers(processFolder, process);
    return process;
}

} // namespace

std::vector<RunningProcess> runningProcesses(const fs::path& procRoot)
{
    std::vector<RunningProcess> processes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(procRoot, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        RunningProcess process = processAt(entry.path(), static_cast<pid_t>(std::stol(name)));
        if (!process.executable.empty())
            processes.push_back(std::move(process));
    }
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return processes;
}

std::vector<RunningProcess> processesOfUser(uid_t uid, const fs::path& procRoot)
{
    std::vector<RunningProcess> processes;
    if (uid == 0)
        return processes;
    for (RunningProcess& process : runningProcesses(procRoot))
        if (process.belongsTo(uid) && process.pid != ::getpid())
            processes.push_back(std::move(process));
    return processes;
}

ProcessEnder::ProcessEnder(QObject* parent)
    : QObject(parent)
{
    killTimer_.setSingleShot(true);
    waitTimer_.setSingleShot(true);
    connect(&killTimer_, &QTimer::timeout, this, &ProcessEnder::kill);
    connect(&waitTimer_, &QTimer::timeout, this, [this] { finish(false); });
}

ProcessEnder::~ProcessEnder()
{
    exited_.reset();
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

void ProcessEnder::end(pid_t pid, const std::string& executable, int killAfterMs, int waitMs, Done done)
{
    if (busy() || pid <= 0) {
        done(false);
        return;
    }
    pidfd_ = openPidfd(pid);
    done_ = std::move(done);
    pid_ = pid;
    executable_ = executable;
    if (pidfd_ < 0 || !signalIfStillAllowed(SIGTERM)) {
        finish(false);
        return;
    }
    exited_ = std::make_unique<QSocketNotifier>(pidfd_, QSocketNotifier::Read);
    connect(exited_.get(), &QSocketNotifier::activated, this, [this] { finish(true); });
    killTimer_.start(killAfterMs);
    waitTimer_.start(waitMs);
}

bool ProcessEnder::signalIfStillAllowed(int signal)
{
    // The pidfd holds this very process: what /proc tells of the id is this process's as long as
    // it is alive after the reading (signal 0). Checked before every signal, as the process may
    // have started another program, or a set-user-id one, in the meantime.
    const RunningProcess pinned = processAt(fs::path("/proc") / std::to_string(pid_), pid_);
    const bool allowed = !user_ || (*user_ != 0 && pinned.belongsTo(*user_) && pid_ != ::getpid());
    return pinned.executable == executable_ && allowed && signalPidfd(pidfd_, 0) && signalPidfd(pidfd_, signal);
}

void ProcessEnder::kill()
{
    // Not the same process any more: no SIGKILL; its end is still waited for.
    if (pidfd_ >= 0)
        signalIfStillAllowed(SIGKILL);
}

void ProcessEnder::finish(bool ended)
{
    killTimer_.stop();
    waitTimer_.stop();
    exited_.reset();
    if (pidfd_ >= 0)
        ::close(pidfd_);
    pidfd_ = -1;
    if (auto done = std::move(done_)) {
        done_ = nullptr;
        done(ended);
    }
}

} // namespace varnel
