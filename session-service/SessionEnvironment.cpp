#include "session-service/SessionEnvironment.h"

#include "common/AtomicFile.h"
#include "platform/GuardedFile.h"
#include "platform/PupilSession.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::session {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxEnvironmentBytes = 1 << 20;
constexpr std::size_t MaxCookieBytes = 64 * 1024;
constexpr const char* AgentPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

std::vector<unsigned> processesOf(uid_t uid)
{
    std::vector<unsigned> result;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) == 0 && status.st_uid == uid)
            result.push_back(static_cast<unsigned>(std::stoul(name)));
    }
    return result;
}

} // namespace

const std::vector<std::string>& SessionEnvironment::PupilVariables()
{
    static const std::vector<std::string> names{
        "XAUTHORITY",          "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",     "LANG",
        "LANGUAGE",            "LC_ALL",                   "LC_MESSAGES",         "XDG_CURRENT_DESKTOP",
        "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",          "XDG_SESSION_TYPE",    "XDG_DATA_DIRS",
        "XDG_CONFIG_DIRS",     "XDG_MENU_PREFIX",
    };
    return names;
}

SessionEnvironment::Environment SessionEnvironment::processEnvironment(unsigned pid)
{
    Environment result;
    GuardedRead how;
    how.cap = MaxEnvironmentBytes;
    const GuardedBytes read = readGuardedFile("/proc/" + std::to_string(pid) + "/environ", how);
    if (!read)
        return result;
    const std::string& bytes = *read.bytes;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string entry = bytes.substr(start, end - start);
        if (const auto equals = entry.find('='); equals != std::string::npos && equals > 0)
            result.emplace(entry.substr(0, equals), entry.substr(equals + 1));
        start = end + 1;
    }
    return result;
}

std::optional<mode_t> SessionEnvironment::processUmask(unsigned pid)
{
    GuardedRead how;
    how.cap = 64 * 1024;
    const std::string bytes = readGuardedFile("/proc/" + std::to_string(pid) + "/status", how).bytes.value_or("");
    static const std::string field = "\nUmask:\t";
    const std::size_t at = bytes.find(field);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t start = at + field.size();
    const std::string text = bytes.substr(start, bytes.find('\n', start) - start);
    if (text.empty() || text.size() > 4 || text.find_first_not_of("01234567") != std::string::npos)
        return std::nullopt;
    return PupilSession::umaskOf(text);
}

SessionEnvironment::Environment SessionEnvironment::pupilEnvironment(const SeatSession& session) const
{
    std::vector<unsigned> candidates{session.leader};
    for (const unsigned pid : processesOf(session.uid))
        if (pid != session.leader)
            candidates.push_back(pid);
    Environment best;
    for (const unsigned pid : candidates) {
        const Environment environment = processEnvironment(pid);
        const auto display = environment.find("DISPLAY");
        if (display == environment.end() || display->second != session.display.toStdString())
            continue;
        Environment chosen;
        for (const std::string& name : PupilVariables())
            if (const auto value = environment.find(name); value != environment.end())
                chosen[name] = value->second;
        if (chosen.count("XAUTHORITY"))
            return chosen;
        if (best.empty())
            best = std::move(chosen);
    }
    return best;
}

fs::path SessionEnvironment::sessionFolder(const SeatSession& session) const
{
    return runFolder_ / ("session-" + session.id.toStdString());
}

std::string SessionEnvironment::copyCookie(const SeatSession& session, const std::string& cookieFile) const
{
    // Only a plain file of the pupil is copied: never a link, a pipe, a device or a file of another user.
    GuardedRead how;
    how.cap = MaxCookieBytes;
    how.links = LinkRule::OwnedByRoot; // the system's own links on the way; none of the pupil's
    how.owner = session.uid;
    const GuardedBytes cookie = readGuardedFile(cookieFile, how);
    if (!cookie) {
        log_(QStringLiteral("session %1: cannot copy the X cookie (%2); the agent uses it in place")
                 .arg(session.id, QString::fromStdString(cookie.error)));
        return cookieFile;
    }
    const fs::path copy = sessionFolder(session) / "Xauthority";
    writeFileAtomically(copy, *cookie.bytes, 0600);
    return copy.string();
}

QProcessEnvironment SessionEnvironment::forAgent(const SeatSession& session) const
{
    static const QRegularExpression sessionId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!sessionId.match(session.id).hasMatch())
        throw std::runtime_error("not a session id: " + session.id.toStdString());
    const fs::path folder = sessionFolder(session);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);

    Environment pupil = pupilEnvironment(session);
    if (!pupil.count("XAUTHORITY")) {
        const passwd* entry = ::getpwuid(session.uid);
        const std::string gdmCookie = "/run/user/" + std::to_string(session.uid) + "/gdm/Xauthority";
        pupil["XAUTHORITY"] = fs::exists(gdmCookie) ? gdmCookie : std::string(entry ? entry->pw_dir : "") + "/.Xauthority";
    }
    pupil["XDG_SESSION_ID"] = session.id.toStdString();

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QString::fromLatin1(AgentPath));
    environment.insert(QStringLiteral("HOME"), qEnvironmentVariable("HOME", QStringLiteral("/root")));
    for (const char* passed : {"LANG", "LANGUAGE", "QT_QPA_PLATFORM"})
        if (qEnvironmentVariableIsSet(passed))
            environment.insert(QString::fromLatin1(passed), qEnvironmentVariable(passed));
    environment.insert(QStringLiteral("DISPLAY"), session.display);
    environment.insert(QStringLiteral("XAUTHORITY"), QString::fromStdString(copyCookie(session, pupil["XAUTHORITY"])));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(folder.string()));
    for (const auto& [name, value] : PupilSession::handOver(session.userName.toStdString(), pupil))
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    // The pupil's programs make their files as his login does, not as the agent does for its own.
    const mode_t mask = processUmask(session.leader).value_or(PupilSession::UsualUmask);
    environment.insert(QString::fromLatin1(PupilSession::UmaskVariable), QString::fromStdString(PupilSession::umaskText(mask)));
    return environment;
}

void SessionEnvironment::forget(const SeatSession& session) const
{
    std::error_code ignored;
    fs::remove_all(sessionFolder(session), ignored);
}

} // namespace varnel::session
