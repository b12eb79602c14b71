#include "platform/ProcessTable.h"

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

} // namespace

std::vector<RunningProcess> runningProcesses(const fs::path& procRoot)
{
    std::vector<RunningProcess> processes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(procRoot, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::string executable = executableOf(entry.path());
        if (!executable.empty())
            processes.push_back({static_cast<pid_t>(std::stol(name)), std::move(executable)});
    }
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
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
    // The pidfd holds this very process; only now is it safe to check what it runs.
    if (pidfd_ < 0 || executableOf(fs::path("/proc") / std::to_string(pid)) != executable
        || !signalPidfd(pidfd_, SIGTERM)) {
        finish(false);
        return;
    }
    exited_ = std::make_unique<QSocketNotifier>(pidfd_, QSocketNotifier::Read);
    connect(exited_.get(), &QSocketNotifier::activated, this, [this] { finish(true); });
    killTimer_.start(killAfterMs);
    waitTimer_.start(waitMs);
}

void ProcessEnder::kill()
{
    if (pidfd_ >= 0)
        signalPidfd(pidfd_, SIGKILL);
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
