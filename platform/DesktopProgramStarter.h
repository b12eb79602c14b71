#pragma once
// Starts programs as the Linux desktop does: an executable file runs directly, a desktop entry
// (".desktop") is launched and any other file is opened with its default application, both
// through `gio`. Every program runs for the pupil through the session launcher (as the
// session's user, with that user's environment) with an argument list; no shell ever reads the
// path. The opener's exit code is watched without waiting: when it ends with a failure (no
// application for the document, an entry it cannot launch), the caller's late failure is told.
#include "platform/ProgramStarter.h"

#include <string>
#include <vector>

namespace varnel {

class SessionLauncher;

class DesktopProgramStarter : public ProgramStarter {
public:
    // `opener` launches desktop entries and opens documents ("gio launch", "gio open").
    explicit DesktopProgramStarter(SessionLauncher& launcher, std::string opener = "gio")
        : launcher_(launcher), opener_(std::move(opener))
    {
    }

    Result open(const std::string& path, LateFailure lateFailure = {}) override;
    // A desktop entry is launched with `files` ("gio launch ENTRY FILE..."), an executable run with them.
    Result start(const std::string& program, const std::vector<std::string>& files, LateFailure lateFailure = {}) override;

private:
    // Runs `command`; for the opener its end is watched and a failure told to `lateFailure`.
    Result launch(const std::vector<std::string>& command, const std::string& path, LateFailure lateFailure);

    SessionLauncher& launcher_;
    std::string opener_;
};

} // namespace varnel
