#pragma once
// The pupil's desktop session that the agent serves: the user signed in at the seat and the
// environment that user's programs need. The session service hands it to the launcher, and the
// launcher to the agent, in environment variables: VARNEL_PUPIL_USER names the user, and every
// further VARNEL_PUPIL_<NAME> becomes <NAME> of the pupil's environment (XAUTHORITY,
// DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, ...). Without VARNEL_PUPIL_USER the session is this
// program's own user with its own environment (an agent started by hand, or by the pupil).
// VARNEL_SESSION_UMASK carries the file mode mask the session's user works with (octal, as
// /proc shows it): programs started for the user get it, never the mask of the program that
// starts them.
#include <map>
#include <string>
#include <sys/types.h>

namespace varnel {

struct PupilSession {
    static constexpr const char* UserVariable = "VARNEL_PUPIL_USER";
    static constexpr const char* VariablePrefix = "VARNEL_PUPIL_";
    static constexpr const char* UmaskVariable = "VARNEL_SESSION_UMASK";
    // The mask of a session that names none: the usual one of a login.
    static constexpr mode_t UsualUmask = 022;

    using Environment = std::map<std::string, std::string>;

    std::string userName;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
    // The whole environment of a program started for the pupil.
    Environment environment;
    // True when the pupil's programs run as this program's own user: no change of user.
    bool ownUser = true;
    // The file mode mask of the user's programs (UmaskVariable, else UsualUmask).
    mode_t umask = UsualUmask;

    // The session `environment` describes (a program's environment, see above). Throws
    // std::runtime_error when VARNEL_PUPIL_USER names no user of the system.
    static PupilSession fromEnvironment(const Environment& environment);
    // The session this process serves (its own environment).
    static PupilSession current();

    // The variables that hand a session of `userName` with `pupilEnvironment` on to a program.
    static Environment handOver(const std::string& userName, const Environment& pupilEnvironment);
    // A mask as UmaskVariable carries it ("0022"), and back; a text that is no mask gives UsualUmask.
    static std::string umaskText(mode_t mask);
    static mode_t umaskOf(const std::string& text);
    // Where UmaskVariable is not set yet, sets it to this process's mask: called before a program
    // narrows its own mask, so the programs it starts for its own user keep the usual one.
    static void rememberUmask();
    // This process's environment as a map.
    static Environment processEnvironment();
};

} // namespace varnel
