#include "session-service/XServerAuthority.h"

#include "platform/GuardedFile.h"
#include "platform/ProcessStatus.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::session {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxSocketTableBytes = 64 << 20;
constexpr std::size_t MaxCommandLineBytes = 128 * 1024;
// __SO_ACCEPTCON in the Flags column: the socket listens.
constexpr unsigned long ListeningFlag = 0x10000;

std::optional<std::string> readProcFile(const std::string& path, std::size_t cap)
{
    // The kernel's own files; /proc/net is root's link to the reading process's net folder.
    GuardedRead how;
    how.cap = cap;
    how.links = LinkRule::OwnedByRoot;
    return readGuardedFile(path, how).bytes;
}

bool holdsSocket(pid_t pid, const std::vector<unsigned long>& inodes)
{
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        char target[64];
        const ssize_t length = ::readlink(fd.path().c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string_view link(target, static_cast<std::size_t>(length));
        static constexpr std::string_view Prefix = "socket:[";
        if (!link.starts_with(Prefix) || !link.ends_with(']'))
            continue;
        unsigned long inode = 0;
        const char* first = link.data() + Prefix.size();
        const char* last = link.data() + link.size() - 1;
        if (std::from_chars(first, last, inode).ptr == last
            && std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
            return true;
    }
    return false;
}

} // namespace

std::optional<int> XServerAuthority::displayNumber(const std::string& display)
{
    if (display.empty() || display.front() != ':')
        return std::nullopt; // "host:0" goes over the network, "unix:0" is not what sessions show
    const std::string digits = display.substr(1, display.find('.') == std::string::npos ? std::string::npos
                                                                                          : display.find('.') - 1);
    int number = -1;
    if (digits.empty() || digits.size() > 6
        || std::from_chars(digits.data(), digits.data() + digits.size(), number).ptr != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

std::vector<unsigned long> XServerAuthority::listeningSockets(const std::string& procNetUnix, int number)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    std::vector<unsigned long> result;
    std::istringstream lines(procNetUnix);
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        // Num: RefCount Protocol Flags Type St Inode [Path]
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, path_;
        unsigned long inode = 0;
        if (!(fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path_))
            continue;
        if (path_ != path && path_ != "@" + path)
            continue;
        unsigned long flagBits = 0;
        if (std::from_chars(flags.data(), flags.data() + flags.size(), flagBits, 16).ptr != flags.data() + flags.size()
            || !(flagBits & ListeningFlag))
            continue;
        result.push_back(inode);
    }
    return result;
}

std::optional<std::string> XServerAuthority::authArgument(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < commandLine.size()) {
        std::size_t end = commandLine.find('\0', start);
        if (end == std::string::npos)
            end = commandLine.size();
        arguments.push_back(commandLine.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "-auth" && !arguments[i + 1].empty())
            return arguments[i + 1];
    return std::nullopt;
}

std::optional<std::string> XServerAuthority::fileOf(const std::string& display, std::string& why)
{
    const std::optional<int> number = displayNumber(display);
    if (!number) {
        why = "the display " + display + " is not a local one";
        return std::nullopt;
    }
    const std::optional<std::string> sockets = readProcFile("/proc/net/unix", MaxSocketTableBytes);
    const std::vector<unsigned long> inodes = sockets ? listeningSockets(*sockets, *number) : std::vector<unsigned long>{};
    if (inodes.empty()) {
        why = "no X server listens for display " + display;
        return std::nullopt;
    }
    // Only root's processes: nothing a pupil runs is read.
    for (const pid_t pid : processIdsOwnedBy(0)) {
        if (!holdsSocket(pid, inodes))
            continue;
        const std::optional<std::string> commandLine =
            readProcFile("/proc/" + std::to_string(pid) + "/cmdline", MaxCommandLineBytes);
        if (const std::optional<std::string> file = commandLine ? authArgument(*commandLine) : std::nullopt)
            return file;
        why = "the X server of display " + display + " (process " + std::to_string(pid) + ") was started without -auth";
        return std::nullopt;
    }
    why = "no process of root serves display " + display;
    return std::nullopt;
}

} // namespace varnel::session
