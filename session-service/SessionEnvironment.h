#pragma once
// The environment the launcher and the agent get for a pupil's session. The agent runs as root on
// the session's display with a copy, only root can read, of the authority the X server was
// started with (XServerAuthority), never the pupil's ~/.Xauthority; cursors, icons and fonts come
// from the system, never from a theme the pupil names through his X server (pinSystemLooks).
// What the pupil's programs need (their
// XAUTHORITY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, language, desktop) is read from a
// process of the session that shows on that display and handed over as VARNEL_PUPIL_*
// (PupilSession), with the file mode mask the session was started with (its leader's).
#include "session-service/SeatSession.h"

#include <QProcessEnvironment>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

namespace varnel::session {

class SessionEnvironment {
public:
    using Environment = std::map<std::string, std::string>;
    using Log = std::function<void(const QString&)>;

    // The variables taken over from the pupil's session into the pupil's environment.
    static const std::vector<std::string>& PupilVariables();

    // `runFolder` holds one folder per session, root's only (the agent's runtime folder and the
    // cookie's copy).
    SessionEnvironment(std::filesystem::path runFolder, Log log) : runFolder_(std::move(runFolder)), log_(std::move(log)) {}

    // The launcher's environment for `session`; throws std::runtime_error when the session's
    // folder cannot be made.
    QProcessEnvironment forAgent(const SeatSession& session) const;

    // The pupil's environment as a process of the session shows it (the leader first, then the
    // user's processes on the session's display), limited to PupilVariables.
    Environment pupilEnvironment(const SeatSession& session) const;

    // Removes the session's folder.
    void forget(const SeatSession& session) const;

    std::filesystem::path sessionFolder(const SeatSession& session) const;

    // A process's environment from /proc (at most 1 MiB); empty when it cannot be read.
    static Environment processEnvironment(unsigned pid);
    // A process's file mode mask from /proc ("Umask:" of its status); none when it cannot be read.
    static std::optional<mode_t> processUmask(unsigned pid);

    // Fixes what Qt and libXcursor would otherwise take from the X server's resources and
    // XSETTINGS, both of which any client of the pupil's may set.
    static void pinSystemLooks(QProcessEnvironment& environment);

private:
    // Copies the X server's own authority file into the session's folder; returns the copy's
    // path, which does not exist when the server has none of root's.
    std::string serverCookie(const SeatSession& session) const;

    std::filesystem::path runFolder_;
    Log log_;
};

} // namespace varnel::session
