#include "platform/testing/XvfbServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <vector>
#include <sys/wait.h>

extern char** environ;

namespace varnel::testing {

namespace {
pid_t spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
// The process that holds the display's lock file, -1 when there is none.
pid_t lockOwner(int display)
{
    std::ifstream lock("/tmp/.X" + std::to_string(display) + "-lock");
    long pid = -1;
    lock >> pid;
    return lock ? pid_t(pid) : pid_t(-1);
}
} // namespace

XvfbServer::XvfbServer(int width, int height, int firstDisplay, int lastDisplay, std::string authorityFile)
    : authorityFile_(std::move(authorityFile))
{
    for (int display = firstDisplay; display <= lastDisplay; ++display)
        if (tryStart(display, width, height))
            return;
    throw std::runtime_error("no free display for Xvfb");
}

bool XvfbServer::tryStart(int display, int width, int height)
{
    const std::string name = ":" + std::to_string(display);
    if (std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
        return false;
    std::vector<std::string> command{"Xvfb", name, "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    if (!authorityFile_.empty())
        command.insert(command.end(), {"-auth", authorityFile_});
    const pid_t pid = spawn(command);
    if (pid < 0)
        throw std::runtime_error("cannot start Xvfb");
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return false; // another server took the display first
        // The server that answers must be ours: two tests may start one on the same display at
        // once, and then the loser's connection reaches the winner's server until the loser exits.
        if (lockOwner(display) != pid) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            continue;
        }
        if (Display* dpy = XOpenDisplay(name.c_str())) {
            XCloseDisplay(dpy);
            pid_ = pid;
            name_ = name;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
}

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void XvfbServer::writeAuthorityFile(const std::string& path, const std::string& cookie)
{
    // Family, address, display number, name and data, each length in two bytes, big endian.
    const auto counted = [](std::string text) { return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)} + text; };
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << std::string{'\xFF', '\xFF'} << counted("") << counted("") << counted("MIT-MAGIC-COOKIE-1") << counted(cookie);
    if (!file.flush())
        throw std::runtime_error("cannot write the authority file " + path);
}

bool XvfbServer::setKeyboardLayout(const std::string& layout) const
{
    const pid_t pid = spawn({"setxkbmap", "-display", name_, layout});
    if (pid < 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace varnel::testing
