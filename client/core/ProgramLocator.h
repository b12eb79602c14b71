#pragma once
// Finds on this PC the desktop entry a profile or a lesson names. The teacher chose the programs
// from the program tree one PC of the room sent: a path into the home of the pupil who was signed
// in there, or into the system's application folders. Only an entry that nobody but root can
// change is ever taken (onlyRootMayChange), since its Exec line is what runs for the pupil: the
// stored path when it is such an entry, else the entry of the same file name in the system's
// application folders (those of $XDG_DATA_DIRS). What a pupil wrote, in his home or his own
// application folder, counts as missing.
#include <filesystem>
#include <string>
#include <vector>

namespace varnel {
struct PupilSession;
}

namespace varnel::client {

class ProgramLocator {
public:
    struct Folders {
        // Searched in order for an entry of the stored path's name.
        std::vector<std::filesystem::path> applicationFolders;
        // The session's languages, best first, for the names the entries show.
        std::vector<std::string> locales;
    };
    // Folders below an application folder searched for an entry of the name (desktop file IDs
    // such as "kde4-kate.desktop" lie in subfolders).
    static constexpr int SearchDepth = 3;

    explicit ProgramLocator(Folders folders) : folders_(std::move(folders)) {}
    // The system's folders and the languages of the session this agent serves.
    static Folders ofThisSession();
    static Folders ofSession(const PupilSession& session);
    // The system's application folders ($XDG_DATA_DIRS, by default /usr/local/share and
    // /usr/share, each with "applications"): the programs installed for every user.
    static std::vector<std::filesystem::path> systemApplicationFolders();

    // The entry on this PC: `path` itself when it exists and only root can change it; else the
    // first such entry of the same file name in the application folders; empty when the PC has none.
    std::string locate(const std::string& path) const;
    // The name the desktop shows for a located entry (its Name in the session's language); empty
    // when the entry cannot be read.
    std::string nameOf(const std::string& entry) const;

private:
    bool isTrusted(const std::filesystem::path& entry) const;

    Folders folders_;
};

} // namespace varnel::client
