#include "platform/PupilSession.h"

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace varnel {

namespace {

// What a login gives every program before the session adds its own variables.
constexpr const char* DefaultPath = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games";

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

PupilSession::Environment PupilSession::processEnvironment()
{
    Environment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos && equals > 0)
            result.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return result;
}

std::string PupilSession::umaskText(mode_t mask)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mask & 0777));
    return text;
}

mode_t PupilSession::umaskOf(const std::string& text)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("01234567") != std::string::npos)
        return UsualUmask;
    return static_cast<mode_t>(std::stoul(text, nullptr, 8) & 0777);
}

void PupilSession::rememberUmask()
{
    // umask() is the only way to read the mask; it is set back at once, before any thread runs.
    const mode_t mask = ::umask(UsualUmask);
    ::umask(mask);
    ::setenv(UmaskVariable, umaskText(mask).c_str(), 0);
}

PupilSession PupilSession::fromEnvironment(const Environment& environment)
{
    PupilSession session;
    if (const auto mask = environment.find(UmaskVariable); mask != environment.end())
        session.umask = umaskOf(mask->second);
    const auto user = environment.find(UserVariable);
    if (user == environment.end() || user->second.empty()) {
        session.ownUser = true;
        session.uid = ::getuid();
        session.gid = ::getgid();
        if (const passwd* entry = ::getpwuid(session.uid)) {
            session.userName = entry->pw_name;
            session.home = entry->pw_dir;
        }
        for (const auto& [name, value] : environment)
            if (!startsWith(name, VariablePrefix) && name != UmaskVariable)
                session.environment.emplace(name, value);
        if (const auto home = environment.find("HOME"); home != environment.end())
            session.home = home->second;
        return session;
    }

    const passwd* entry = ::getpwnam(user->second.c_str());
    if (!entry)
        throw std::runtime_error("the session's user " + user->second + " is not a user of this system");
    session.userName = entry->pw_name;
    session.uid = entry->pw_uid;
    session.gid = entry->pw_gid;
    session.home = entry->pw_dir;
    session.ownUser = session.uid == ::geteuid();
    Environment& pupil = session.environment;
    pupil["PATH"] = DefaultPath;
    if (const auto display = environment.find("DISPLAY"); display != environment.end())
        pupil["DISPLAY"] = display->second;
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "TZ"})
        if (const auto value = environment.find(name); value != environment.end())
            pupil[name] = value->second;
    for (const auto& [name, value] : environment)
        if (startsWith(name, VariablePrefix) && name != UserVariable)
            pupil[name.substr(std::string(VariablePrefix).size())] = value;
    // Who the pupil is comes from the system's user list, never from the handed-over variables.
    pupil["HOME"] = session.home;
    pupil["USER"] = session.userName;
    pupil["LOGNAME"] = session.userName;
    pupil["SHELL"] = entry->pw_shell && *entry->pw_shell ? entry->pw_shell : "/bin/sh";
    if (!pupil.count("XDG_RUNTIME_DIR"))
        pupil["XDG_RUNTIME_DIR"] = "/run/user/" + std::to_string(session.uid);
    if (!pupil.count("DBUS_SESSION_BUS_ADDRESS"))
        pupil["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + pupil["XDG_RUNTIME_DIR"] + "/bus";
    return session;
}

PupilSession PupilSession::current() { return fromEnvironment(processEnvironment()); }

PupilSession::Environment PupilSession::handOver(const std::string& userName, const Environment& pupilEnvironment)
{
    Environment result{{UserVariable, userName}};
    for (const auto& [name, value] : pupilEnvironment)
        if (name != "USER" && name != "LOGNAME" && name != "HOME" && name != "SHELL")
            result[VariablePrefix + name] = value;
    return result;
}

} // namespace varnel
