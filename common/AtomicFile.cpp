#include "common/AtomicFile.h"

#include "common/SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace varnel {

namespace {

// The message names the file and says, in German, what the system reported: it reaches windows.
[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& path)
{
    throw std::runtime_error("Die Datei \"" + path.string() + "\" " + what + ": " + systemErrorText(errno));
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The process's file mode mask, read without changing it (umask() would change it for a moment,
// for every thread).
mode_t processUmask()
{
    FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode)
{
    std::string temporary = path.string() + std::string(TemporaryInfix) + "XXXXXX";
    // mkstemp creates the file exclusively (O_EXCL), so a link planted under that name is never followed.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        failWith("kann nicht angelegt werden (vorläufige Datei)", path);
    const bool complete = ::fchmod(fd, static_cast<mode_t>(mode) & ~processUmask()) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!complete) {
        ::unlink(temporary.c_str());
        errno = savedErrno;
        failWith("kann nicht geschrieben werden", path);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        errno = renameErrno;
        failWith("kann nicht ersetzt werden", path);
    }
}

bool isTemporaryFileName(std::string_view fileName)
{
    constexpr std::size_t RandomPart = 6; // mkstemp's letters and digits
    if (fileName.size() < TemporaryInfix.size() + RandomPart)
        return false;
    const std::string_view random = fileName.substr(fileName.size() - RandomPart);
    const auto isLetterOrDigit = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    return fileName.substr(fileName.size() - RandomPart - TemporaryInfix.size(), TemporaryInfix.size()) == TemporaryInfix
        && std::all_of(random.begin(), random.end(), isLetterOrDigit);
}

namespace {

constexpr int MaxTemporaryDepth = 16;

// Clears the temporaries of the open folder `folderFd` (which it closes) and, with `recursive`,
// of its subfolders, each opened below it without following a link.
std::size_t removeTemporariesIn(int folderFd, bool recursive, int depth)
{
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return 0;
    }
    std::size_t removed = 0;
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(status.st_mode) && isTemporaryFileName(name)) {
            if (::unlinkat(::dirfd(folder), entry->d_name, 0) == 0)
                ++removed;
        } else if (S_ISDIR(status.st_mode) && recursive && depth < MaxTemporaryDepth) {
            subfolders.emplace_back(name);
        }
    }
    for (const std::string& name : subfolders) {
        const int child = ::openat(::dirfd(folder), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            removed += removeTemporariesIn(child, recursive, depth + 1);
    }
    ::closedir(folder);
    return removed;
}

} // namespace

std::size_t removeLeftoverTemporaries(const std::filesystem::path& folder, bool recursive)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? 0 : removeTemporariesIn(fd, recursive, 0);
}

std::string readWholeFile(const std::filesystem::path& path)
{
    FileReader file(path);
    std::string bytes;
    // Room for the whole file at once: growing by doubling would hold the old and the new
    // buffer together, about twice a large file.
    if (const auto size = file.regularSize())
        bytes.reserve(*size);
    char buffer[65536];
    while (const std::size_t got = file.read(buffer, sizeof buffer))
        bytes.append(buffer, got);
    return bytes;
}

int openPlainFile(const std::filesystem::path& path, int flags, unsigned mode)
{
    // Without waiting: a FIFO in its place must not hold the opener until someone writes to it.
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ELOOP)
            throw std::runtime_error("Die Datei \"" + path.string() + "\" ist ein Link und wird nicht benutzt");
        if (errno == ENXIO) // a FIFO no one reads, or a socket
            throw std::runtime_error("Die Datei \"" + path.string() + "\" ist keine gewöhnliche Datei");
        failWith("kann nicht geöffnet werden", path);
    }
    struct stat status {};
    const char* refused = nullptr;
    if (::fstat(fd, &status) != 0)
        refused = "kann nicht geprüft werden";
    else if (!S_ISREG(status.st_mode))
        refused = "ist keine gewöhnliche Datei";
    else if (status.st_nlink != 1)
        refused = "hat einen zweiten Namen (harter Link) und wird nicht benutzt";
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0))
        refused = "kann nicht geöffnet werden";
    if (refused) {
        ::close(fd);
        throw std::runtime_error("Die Datei \"" + path.string() + "\" " + refused);
    }
    return fd;
}

std::string readPlainFile(const std::filesystem::path& path, struct stat& status)
{
    FileReader file(path, openPlainFile(path, O_RDONLY));
    if (::fstat(file.descriptor(), &status) != 0)
        failWith("kann nicht geprüft werden", path);
    std::string bytes;
    char buffer[4096];
    while (const std::size_t got = file.read(buffer, sizeof buffer))
        bytes.append(buffer, got);
    return bytes;
}

FileReader::FileReader(const std::filesystem::path& path) : FileReader(path, ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

FileReader::FileReader(const std::filesystem::path& path, int fd) : path_(path), fd_(fd)
{
    if (fd_ < 0)
        failWith("kann nicht geöffnet werden", path_);
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode))
        regularSize_ = static_cast<std::size_t>(status.st_size);
}

FileReader::~FileReader()
{
    ::close(fd_);
}

std::size_t FileReader::read(char* into, std::size_t room)
{
    for (;;) {
        const ssize_t got = ::read(fd_, into, room);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            failWith("kann nicht gelesen werden", path_);
    }
}

} // namespace varnel
