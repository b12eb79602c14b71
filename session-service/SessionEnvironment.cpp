#include "session-service/SessionEnvironment.h"

#include "common/AtomicFile.h"
#include "platform/GuardedFile.h"
#include "platform/ProcessStatus.h"
#include "platform/PupilSession.h"
#include "session-service/XServerAuthority.h"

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
// Below a device no folder can ever be made.
constexpr const char* NoCursorThemes = "/dev/null/cursor-themes";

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
    const std::optional<ProcessStatus> status = ProcessStatus::of(static_cast<pid_t>(pid));
    return status ? status->umask : std::nullopt;
}

SessionEnvironment::Environment SessionEnvironment::pupilEnvironment(const SeatSession& session) const
{
    std::vector<unsigned> candidates{session.leader};
    for (const pid_t pid : processIdsOwnedBy(session.uid))
        if (static_cast<unsigned>(pid) != session.leader)
            candidates.push_back(static_cast<unsigned>(pid));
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

std::string SessionEnvironment::serverCookie(const SeatSession& session) const
{
    // Without a file of root's the agent names one that does not exist: it then offers the X
    // server no cookie at all, and never reads one the pupil wrote.
    const fs::path copy = sessionFolder(session) / "Xauthority";
    std::error_code ignored;
    fs::remove(copy, ignored);
    std::string why;
    const std::optional<std::string> serverFile = XServerAuthority::fileOf(session.display.toStdString(), why);
    if (!serverFile) {
        log_(QStringLiteral("session %1: no X authority for the agent: %2").arg(session.id, QString::fromStdString(why)));
        return copy.string();
    }
    // Only a plain file of root's, reached through none but root's links.
    GuardedRead how;
    how.cap = MaxCookieBytes;
    how.links = LinkRule::OwnedByRoot;
    how.owner = 0;
    const GuardedBytes cookie = readGuardedFile(*serverFile, how);
    if (!cookie) {
        log_(QStringLiteral("session %1: the X server's authority %2 is not a plain file of root's (%3); the agent "
                            "offers no cookie")
                 .arg(session.id, QString::fromStdString(*serverFile), QString::fromStdString(cookie.error)));
        return copy.string();
    }
    writeFileAtomically(copy, *cookie.bytes, 0600);
    return copy.string();
}

void SessionEnvironment::pinSystemLooks(QProcessEnvironment& environment)
{
    // libXcursor asks the server's resources (Xcursor.*, Xft.dpi) only for what these leave
    // unset, and its resource parser follows "#include" lines: a pupil's would make root open
    // and read any file, or wait on a FIFO, the moment a cursor is needed.
    const std::pair<const char*, const char*> pinned[] = {
        {"XCURSOR_THEME", "default"}, {"XCURSOR_SIZE", "24"},         {"XCURSOR_CORE", "0"},
        {"XCURSOR_ANIM", "0"},        {"XCURSOR_DITHER", "threshold"}, {"XCURSOR_THEME_CORE", "0"},
        // No cursor theme file at all: a theme name joins this folder, and where a theme lacks a
        // cursor Qt takes the name the XSETTINGS daemon offers (Gtk/CursorThemeName), which the
        // pupil can run himself; "../../home/..." climbs out of any folder that exists. Under a
        // path that cannot exist nothing is found, and the cursors are the X server's own.
        {"XCURSOR_PATH", NoCursorThemes},
        // Qt's plain look: no desktop theme plug-in that reads the pupil's XSETTINGS (icon
        // theme, fonts) or his files.
        {"QT_QPA_PLATFORMTHEME", "generic"},
    };
    for (const auto& [name, value] : pinned)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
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
    environment.insert(QStringLiteral("XAUTHORITY"), QString::fromStdString(serverCookie(session)));
    pinSystemLooks(environment);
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
