#pragma once
// Documents on the Linux desktop: the type of a document comes from its name alone, through the
// shared MIME database (shared-mime-info, which QMimeDatabase and GLib both read), so a result
// named ".doc" is a Word document whatever its first bytes look like. The desktop's default
// application for that type is asked of `gio mime`, found as a desktop entry and started with
// `gio launch ENTRY DOCUMENT`: the document is one argument, no shell ever reads its path. The
// question and the start both run as the session's user, with that user's environment, so the
// user's own defaults (mimeapps.list) decide and nothing of theirs runs with other rights.
#include "platform/DocumentOpener.h"
#include "platform/PupilSession.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

class SessionLauncher;

class GioDocumentOpener : public DocumentOpener {
public:
    // Runs `command` to its end and gives what it wrote to its standard output; false with
    // `error` set when it cannot be run or fails.
    using Query = std::function<bool(const std::vector<std::string>& command, std::string& output, std::string& error)>;

    // `launcher` starts the application for the session's user; `session` is that user's
    // session (its environment names the folders of the desktop entries); `query` runs
    // `gio mime` (empty: as the session's user, see runAs).
    GioDocumentOpener(SessionLauncher& launcher, PupilSession session, Query query = {}, std::string gio = "gio");

    std::string defaultApplicationFor(const std::string& path) override;
    // The launch's end is watched (`gio launch` fails when the entry's program cannot run).
    Result open(const std::string& path, LateFailure lateFailure = {}) override;

    // The MIME type of a file by its name; empty when the name says nothing of its type.
    static std::string typeByName(const std::string& path);
    // The desktop entry ID that `gio mime TYPE` names as the default application in `output`.
    static std::optional<std::string> defaultEntryIn(const std::string& output, const std::string& type);
    // The file of desktop entry `id` in the "applications" folders of the environment's
    // XDG_DATA_HOME and XDG_DATA_DIRS, first folder first; empty when there is none.
    static std::filesystem::path entryFile(const std::string& id, const PupilSession::Environment& environment);
    // A query that runs its command with `session`'s environment, as its user (dropping the
    // rights of this process when that is another user), in the C locale so its text can be read.
    static Query runAs(const PupilSession& session);

private:
    // The default application's entry ID of `path`; empty with `reason` set when there is none.
    std::string defaultEntry(const std::string& path, std::string& reason);

    SessionLauncher& launcher_;
    PupilSession session_;
    Query query_;
    std::string gio_;
};

} // namespace varnel
