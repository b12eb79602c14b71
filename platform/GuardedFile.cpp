#include "platform/GuardedFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace varnel {

namespace {

// What a read can fail with beside the system's error numbers (which are positive).
constexpr int NotRegular = -1;
constexpr int TooLarge = -2;
constexpr int NotTheUser = -3; // the child could not take the user's rights
constexpr int TooSlow = -4;
constexpr int NoAnswer = -5;   // the child ended without telling, or told nonsense
constexpr int NotTheOwner = -6;

// Links followed in one path at most, as the kernel allows.
constexpr int MaxLinks = 40;

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Milliseconds on the monotonic clock. Async-signal-safe.
std::int64_t nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// openat() retried when a signal interrupts it, until `deadlineMs` has passed (then -1 with
// errno ETIMEDOUT). Async-signal-safe.
int openAtWithin(int folder, const char* name, int flags, std::int64_t deadlineMs)
{
    for (;;) {
        if (nowMs() > deadlineMs) {
            errno = ETIMEDOUT;
            return -1;
        }
        const int fd = ::openat(folder, name, flags);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// Opens `path` for reading, walking it one part at a time without following any link but those
// `rule` allows: each part is looked at on a descriptor of its own (O_PATH, O_NOFOLLOW), so a part
// swapped for a link while the walk goes on is seen as that link. The last part is opened without
// blocking. Every step keeps `deadlineMs` (errno ETIMEDOUT once it has passed).
// Async-signal-safe (no allocation): it also runs in the reading child.
// Returns the descriptor, or -1 with errno set.
int openGuarded(const char* path, LinkRule rule, std::int64_t deadlineMs)
{
    char remaining[2 * PATH_MAX];
    const std::size_t length = std::strlen(path);
    if (length == 0) {
        errno = ENOENT;
        return -1;
    }
    if (length >= sizeof remaining) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(remaining, path, length + 1);
    UniqueFd folder(openAtWithin(AT_FDCWD, path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, deadlineMs));
    if (folder.get() < 0)
        return -1;
    std::size_t position = 0;
    int links = 0;
    for (;;) {
        while (remaining[position] == '/')
            ++position;
        if (remaining[position] == '\0') // the path names a folder: it is opened and found no file
            return openAtWithin(folder.get(), ".", O_RDONLY | O_NONBLOCK | O_CLOEXEC, deadlineMs);
        std::size_t end = position;
        while (remaining[end] != '\0' && remaining[end] != '/')
            ++end;
        char name[NAME_MAX + 1];
        if (end - position > NAME_MAX) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(name, remaining + position, end - position);
        name[end - position] = '\0';
        while (remaining[end] == '/')
            ++end;
        const bool last = remaining[end] == '\0';
        position = end;

        UniqueFd part(openAtWithin(folder.get(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC, deadlineMs));
        struct stat status {};
        if (part.get() < 0 || ::fstat(part.get(), &status) != 0)
            return -1;
        if (S_ISLNK(status.st_mode)) {
            if (rule != LinkRule::OwnedByRoot || status.st_uid != 0 || ++links > MaxLinks) {
                errno = ELOOP;
                return -1;
            }
            char target[PATH_MAX];
            const ssize_t got = ::readlinkat(part.get(), "", target, sizeof target - 1);
            if (got <= 0) {
                errno = got == 0 ? ENOENT : errno;
                return -1;
            }
            target[got] = '\0';
            // The link's target takes its place in what is left of the path.
            const std::size_t rest = std::strlen(remaining + position);
            if (std::size_t(got) + 1 + rest >= sizeof remaining) {
                errno = ENAMETOOLONG;
                return -1;
            }
            std::memmove(remaining + got + 1, remaining + position, rest + 1);
            std::memcpy(remaining, target, std::size_t(got));
            remaining[got] = '/';
            position = 0;
            if (target[0] == '/') {
                folder.reset(openAtWithin(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, deadlineMs));
                if (folder.get() < 0)
                    return -1;
            }
            continue;
        }
        if (!last) {
            if (!S_ISDIR(status.st_mode)) {
                errno = ENOTDIR;
                return -1;
            }
            folder.reset(part.release());
            continue;
        }
        // A part swapped for a link since it was looked at is refused here (O_NOFOLLOW).
        return openAtWithin(folder.get(), name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, deadlineMs);
    }
}

// Checks the open file and hands its bytes to `take` (a callable taking (const char*, size_t) and
// answering false to stop). Returns 0, a system error number, or one of the kinds above.
// Async-signal-safe when `take` is.
template<typename Take>
int readOpenFile(int fd, const GuardedRead& how, std::int64_t deadlineMs, Take&& take)
{
    const std::size_t cap = how.cap;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return NotRegular;
    if (how.owner && status.st_uid != *how.owner)
        return NotTheOwner;
    if (std::uint64_t(status.st_size) > cap)
        return TooLarge;
    char buffer[16384];
    std::size_t total = 0;
    for (;;) {
        if (nowMs() > deadlineMs)
            return TooSlow;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        total += std::size_t(got);
        if (total > cap) // it grew while being read
            return TooLarge;
        if (!take(buffer, std::size_t(got)))
            return EIO;
    }
}

std::string describe(const std::string& path, int failure, std::size_t cap)
{
    switch (failure) {
    case NotRegular: return path + ": not a regular file";
    case TooLarge: return path + ": larger than " + std::to_string(cap) + " bytes";
    case NotTheUser: return path + ": the reader could not take the user's rights";
    case TooSlow: return path + ": not read within the time allowed";
    case NoAnswer: return path + ": the reader ended without an answer";
    case NotTheOwner: return path + ": not the file of the user it must belong to";
    default: return path + ": " + std::strerror(failure);
    }
}

GuardedBytes failed(const std::string& path, int failure, std::size_t cap)
{
    GuardedBytes result;
    result.error = describe(path, failure, cap);
    result.errorNumber = failure > 0 ? failure : 0;
    return result;
}

GuardedBytes readHere(const std::string& path, const GuardedRead& how)
{
    const std::int64_t deadline = nowMs() + how.deadline.count();
    const UniqueFd file(openGuarded(path.c_str(), how.links, deadline));
    if (file.get() < 0)
        return failed(path, errno == ETIMEDOUT ? TooSlow : errno, how.cap);
    std::string bytes;
    const int failure = readOpenFile(file.get(), how, deadline, [&bytes](const char* data, std::size_t size) {
        bytes.append(data, size);
        return true;
    });
    if (failure != 0)
        return failed(path, failure, how.cap);
    return GuardedBytes{std::move(bytes), {}, 0};
}

struct Identity {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// The user's primary group and groups as the system's user list gives them; nothing for a uid
// that names no user.
std::optional<Identity> identityOf(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    Identity identity{uid, found->pw_gid, {}};
    int count = 32;
    identity.groups.resize(std::size_t(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, identity.groups.data(), &count) < 0) {
        identity.groups.resize(std::size_t(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, identity.groups.data(), &count) < 0)
            return std::nullopt;
    }
    identity.groups.resize(std::size_t(count));
    return identity;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

// Closes the descriptors from `first` to `last`. Async-signal-safe.
void closeRange(unsigned first, unsigned last)
{
    if (first > last || ::close_range(first, last, 0) == 0)
        return;
    // A kernel without close_range: one by one, up to the process's limit.
    rlimit limit {};
    const unsigned top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? unsigned(std::min<rlim_t>(limit.rlim_cur, 1u << 20)) : 65536u;
    for (unsigned fd = first; fd <= last && fd < top; ++fd)
        ::close(int(fd));
}

// The child: lets go of every descriptor it inherited but `pipe` (it never execs, so
// close-on-exec does nothing for it, and the user may stop it once it has his rights), takes the
// user's rights, opens and checks the file, writes the outcome (0 or the failure, as an int) and
// then the bytes into `pipe`, and ends with 0 once every byte is written.
// Only async-signal-safe calls: the agent has threads.
[[noreturn]] void readInChild(const char* path, const GuardedRead& how, const Identity& user, std::int64_t deadline, int pipe)
{
    if (pipe > 0)
        closeRange(0, unsigned(pipe) - 1);
    closeRange(unsigned(pipe) + 1, ~0u);
    int outcome = 0;
    int fd = -1;
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
        outcome = NotTheUser;
    else if (user.uid != 0 && ::setuid(0) == 0)
        outcome = NotTheUser; // the rights of root must be gone for good
    else if ((fd = openGuarded(path, how.links, deadline)) < 0)
        outcome = errno == ETIMEDOUT ? TooSlow : errno;
    if (outcome != 0) {
        ::_exit(writeAll(pipe, &outcome, sizeof outcome) ? 0 : 1);
    }
    // The outcome of the checks goes first; the bytes follow only after a good one.
    bool headerSent = false;
    const int failure = readOpenFile(fd, how, deadline, [&](const char* data, std::size_t size) {
        if (!headerSent) {
            const int good = 0;
            if (!writeAll(pipe, &good, sizeof good))
                return false;
            headerSent = true;
        }
        return writeAll(pipe, data, size);
    });
    if (!headerSent) {
        if (failure != 0)
            ::_exit(writeAll(pipe, &failure, sizeof failure) ? 0 : 1);
        const int good = 0; // an empty file
        ::_exit(writeAll(pipe, &good, sizeof good) ? 0 : 1);
    }
    ::_exit(failure == 0 ? 0 : 2); // the header was good, the rest was not
}

// Waits for the child's end; kills it when it has not ended by `deadline`. True when it ended by
// itself with status 0.
bool reap(pid_t child, std::int64_t deadline)
{
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (nowMs() > deadline)
            break;
        ::usleep(1000); // the pipe has closed: the child is ending
    }
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

GuardedBytes readAsUser(const std::string& path, const GuardedRead& how, uid_t uid)
{
    const std::optional<Identity> user = identityOf(uid);
    if (!user)
        return failed(path, EACCES, how.cap); // a uid without a user has no rights to lend
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return failed(path, errno, how.cap);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const std::int64_t deadline = nowMs() + how.deadline.count();
    const pid_t child = ::fork();
    if (child < 0)
        return failed(path, errno, how.cap);
    if (child == 0)
        readInChild(path.c_str(), how, *user, deadline, writeEnd.get());
    writeEnd.reset();

    // Everything the child writes, until it closes the pipe by ending or the deadline passes.
    std::string received;
    bool ended = false;
    while (!ended) {
        const std::int64_t left = deadline - nowMs();
        if (left <= 0)
            break;
        pollfd ready{readEnd.get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[65536];
        const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        received.append(buffer, std::size_t(got));
        if (received.size() > sizeof(int) + how.cap)
            break; // more than the file could hold: the child is not telling the truth
    }
    const bool exitedWell = reap(child, ended ? nowMs() + 1000 : nowMs());
    if (!ended)
        return failed(path, TooSlow, how.cap);
    int outcome = NoAnswer;
    if (received.size() >= sizeof outcome)
        std::memcpy(&outcome, received.data(), sizeof outcome);
    if (outcome != 0)
        return failed(path, outcome, how.cap);
    if (!exitedWell)
        return failed(path, NoAnswer, how.cap);
    return GuardedBytes{received.substr(sizeof outcome), {}, 0};
}

} // namespace

GuardedBytes readGuardedFile(const std::string& path, const GuardedRead& how)
{
    if (!how.asUser || ::geteuid() != 0 || *how.asUser == ::geteuid())
        return readHere(path, how);
    return readAsUser(path, how, *how.asUser);
}

} // namespace varnel
