#include "platform/UserSessionLauncher.h"

#include "common/SystemErrorText.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel {

namespace {

// A pipe whose ends close on exec and when this object goes.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    void closeRead() { closeEnd(read); }
    void closeWrite() { closeEnd(write); }
    static void closeEnd(int& end)
    {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
};

bool isExecutableFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0;
}

// Reads exactly `size` bytes unless the other end closes first; the count read.
ssize_t readFully(int fd, void* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// What the grandchild needs, prepared before the fork: after it only async-signal-safe calls run.
struct ChildPlan {
    std::vector<std::string> argumentTexts;
    std::vector<std::string> environmentTexts;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::vector<gid_t> groups;
    std::string program;
    std::string home;
    bool changeUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
    int devNull = -1;
    // The write end of the pipe that takes the program's exit code; -1 when nobody watches.
    int statusPipe = -1;
};

[[noreturn]] void failChild(int errorPipe, int error)
{
    [[maybe_unused]] const ssize_t ignored = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

// The watcher: runs the program in a child, waits for it and writes its exit code (-1 when a
// signal ended it) into the status pipe. Only async-signal-safe calls.
[[noreturn]] void watchProgram(const ChildPlan& plan, int errorPipe)
{
    const pid_t program = ::fork();
    if (program < 0)
        failChild(errorPipe, errno);
    if (program == 0) {
        ::execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
        failChild(errorPipe, errno);
    }
    // The launcher learns that the program runs when the last write end of the error pipe closes.
    ::close(errorPipe);
    int status = 0;
    while (::waitpid(program, &status, 0) < 0) {
        if (errno != EINTR)
            ::_exit(1);
    }
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    [[maybe_unused]] const ssize_t ignored = ::write(plan.statusPipe, &exitCode, sizeof exitCode);
    ::_exit(0);
}

// Reads the watcher's exit code when it arrives, hands it to `ended` and goes.
void awaitExitCode(int statusPipe, SessionLauncher::Ended ended)
{
    auto* notifier = new QSocketNotifier(statusPipe, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, statusPipe, ended = std::move(ended)] {
        notifier->setEnabled(false);
        int exitCode = -1;
        if (readFully(statusPipe, &exitCode, sizeof exitCode) != static_cast<ssize_t>(sizeof exitCode))
            exitCode = -1;
        ::close(statusPipe);
        notifier->deleteLater();
        ended(exitCode);
    });
}

// The grandchild: its own session, default signals, waits for the go, becomes the pupil and runs
// the program. Only async-signal-safe calls.
[[noreturn]] void runGrandchild(const ChildPlan& plan, int goPipe, int errorPipe)
{
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    char go = 0;
    if (readFully(goPipe, &go, 1) != 1 || go != 'g')
        ::_exit(1);
    ::dup2(plan.devNull, STDIN_FILENO);
    if (plan.changeUser) {
        if (::setgroups(plan.groups.size(), plan.groups.data()) != 0 || ::setgid(plan.gid) != 0
            || ::setuid(plan.uid) != 0)
            failChild(errorPipe, errno);
        if (plan.uid != 0 && (::geteuid() == 0 || ::setuid(0) == 0))
            failChild(errorPipe, EPERM);
    }
    if (::chdir(plan.home.c_str()) != 0 && ::chdir("/") != 0)
        failChild(errorPipe, errno);
    // Nothing of the agent's own (sockets, files) reaches the program.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (plan.statusPipe >= 0)
        watchProgram(plan, errorPipe);
    ::execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
    failChild(errorPipe, errno);
}

} // namespace

std::string UserSessionLauncher::resolveProgram(const std::string& program) const
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program) ? program : std::string();
    const auto path = session_.environment.find("PATH");
    const std::string folders = path == session_.environment.end() ? "/usr/bin:/bin" : path->second;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + program;
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool UserSessionLauncher::launch(const std::vector<std::string>& command, std::string& error)
{
    return launchProcess(command, error, {});
}

bool UserSessionLauncher::launchWatched(const std::vector<std::string>& command, std::string& error, Ended ended)
{
    if (!ended)
        ended = [](int) {};
    return launchProcess(command, error, std::move(ended));
}

bool UserSessionLauncher::launchProcess(const std::vector<std::string>& command, std::string& error, Ended ended)
{
    if (command.empty()) {
        error = "Es ist nichts zu starten.";
        return false;
    }
    if (session_.uid == 0 && !mayRunAsRoot_) {
        error = "\"" + command.front()
            + "\" kann nicht gestartet werden: Es gibt keine Sitzung eines Schülers, und als root wird nichts gestartet.";
        return false;
    }
    ChildPlan plan;
    plan.program = resolveProgram(command.front());
    if (plan.program.empty()) {
        error = "\"" + command.front() + "\" kann nicht gestartet werden: Das Programm ist nicht vorhanden.";
        return false;
    }
    plan.argumentTexts = command;
    for (const auto& [name, value] : session_.environment)
        plan.environmentTexts.push_back(name + "=" + value);
    for (std::string& text : plan.argumentTexts)
        plan.argv.push_back(text.data());
    plan.argv.push_back(nullptr);
    for (std::string& text : plan.environmentTexts)
        plan.envp.push_back(text.data());
    plan.envp.push_back(nullptr);
    plan.home = session_.home.empty() ? std::string("/") : session_.home;
    plan.changeUser = !session_.ownUser;
    plan.uid = session_.uid;
    plan.gid = session_.gid;
    if (plan.changeUser) {
        int count = 64;
        plan.groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(session_.userName.c_str(), session_.gid, plan.groups.data(), &count) < 0) {
            plan.groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(session_.userName.c_str(), session_.gid, plan.groups.data(), &count);
        }
        plan.groups.resize(static_cast<std::size_t>(count));
    }

    Pipe go, errors, pids, status;
    if (!go.open() || !errors.open() || !pids.open() || (ended && !status.open())) {
        error = "\"" + command.front() + "\" kann nicht gestartet werden: " + systemErrorText(errno);
        return false;
    }
    plan.devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    plan.statusPipe = status.write;
    const pid_t child = ::fork();
    if (child < 0) {
        error = "\"" + command.front() + "\" kann nicht gestartet werden: " + systemErrorText(errno);
        Pipe::closeEnd(plan.devNull);
        return false;
    }
    if (child == 0) {
        // The child only forks the grandchild, tells its id and ends, so the program belongs to
        // no process of the agent and the agent has no child to wait for.
        ::close(go.write);
        ::close(errors.read);
        ::close(pids.read);
        if (status.read >= 0)
            ::close(status.read);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::close(pids.write);
            runGrandchild(plan, go.read, errors.write);
        }
        [[maybe_unused]] const ssize_t ignored = ::write(pids.write, &grandchild, sizeof grandchild);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    Pipe::closeEnd(plan.devNull);
    pids.closeWrite();
    status.closeWrite();
    go.closeRead();
    errors.closeWrite();
    pid_t program = -1;
    const bool told = readFully(pids.read, &program, sizeof program) == static_cast<ssize_t>(sizeof program);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (!told || program <= 0) {
        error = "\"" + command.front() + "\" kann nicht gestartet werden: Es entstand kein Prozess.";
        return false;
    }

    std::string scopeError;
    if (scopes_ && !scopes_(program, session_.uid, scopeError) && log_)
        log_("\"" + command.front() + "\" runs without a control group of its own: " + scopeError);
    const char goByte = 'g';
    if (::write(go.write, &goByte, 1) != 1) {
        error = "\"" + command.front() + "\" kann nicht gestartet werden: Der Prozess endete vorzeitig.";
        return false;
    }
    go.closeWrite();
    // The error pipe closes on exec: nothing read means the program runs.
    int childError = 0;
    if (readFully(errors.read, &childError, sizeof childError) == static_cast<ssize_t>(sizeof childError)) {
        error = "\"" + command.front() + "\" kann als " + session_.userName + " nicht gestartet werden: " + systemErrorText(childError);
        return false;
    }
    if (ended) {
        awaitExitCode(status.read, std::move(ended));
        status.read = -1;
    }
    return true;
}

} // namespace varnel
