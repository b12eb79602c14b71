#pragma once
// The pupil's desktop session that the agent serves: the user signed in at the seat and the
// environment that user's programs need. The session service hands it to the launcher, and the
// launcher to the agent, in environment variables: VARNEL_PUPIL_USER names the user, and every
// further VARNEL_PUPIL_<NAME> becomes <NAME> of the pupil's environment (XAUTHORITY,
// DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, ...). Without VARNEL_PUPIL_USER the session is this
// program's own user with its own environment (an agent started by hand, or by the pupil).
#include <map>
#include <string>
#include <sys/types.h>

namespace varnel {

struct PupilSession {
    static constexpr const char* UserVariable = "VARNEL_PUPIL_USER";
    static constexpr const char* VariablePrefix = "VARNEL_PUPIL_";

    using Environment = std::map<std::string, std::string>;

    std::string userName;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
    // The whole environment of a program started for the pupil.
    Environment environment;
    // True when the pupil's programs run as this program's own user: no change of user.
    bool ownUser = true;

    // The session `environment` describes (a program's environment, see above). Throws
    // std::runtime_error when VARNEL_PUPIL_USER names no user of the system.
    static PupilSession fromEnvironment(const Environment& environment);
    // The session this process serves (its own environment).
    static PupilSession current();

    // The variables that hand a session of `userName` with `pupilEnvironment` on to a program.
    static Environment handOver(const std::string& userName, const Environment& pupilEnvironment);
    // This process's environment as a map.
    static Environment processEnvironment();
};

} // namespace varnel
