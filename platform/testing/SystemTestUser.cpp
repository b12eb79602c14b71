#include "platform/testing/SystemTestUser.h"

#include <chrono>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace varnel::testing {

namespace {

// Runs the tool with its arguments and no shell; its exit status.
int run(std::vector<std::string> command)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// useradd and userdel lock the user list: a test running beside this one may hold it a moment.
bool runWithRetries(const std::vector<std::string>& command)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (run(command) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

SystemTestUser::SystemTestUser(const std::string& tag)
    : name_("vt" + tag.substr(0, 12) + std::to_string(::getpid()))
{
    run({"userdel", "-r", "-f", name_}); // left behind by a crashed run of the same id
    if (!runWithRetries({"useradd", "--create-home", "--shell", "/bin/sh", "--user-group", name_}))
        throw std::runtime_error("cannot make the test user " + name_ + " (useradd; the test needs root)");
    const passwd* entry = ::getpwnam(name_.c_str());
    if (!entry)
        throw std::runtime_error("the test user " + name_ + " is not in the user list");
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
    home_ = entry->pw_dir;
}

SystemTestUser::~SystemTestUser()
{
    runWithRetries({"userdel", "-r", "-f", name_});
}

} // namespace varnel::testing
