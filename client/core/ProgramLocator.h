#pragma once
// Finds on this PC the desktop entry a profile or a lesson names. The teacher chose the programs
// from the program tree one PC of the room sent: a path into the home of the pupil who was signed
// in there, or into the system's application folders. On another PC, or for another pupil, the
// same program is the entry of the same name: at the same place in this pupil's home, or in the
// application folders ($XDG_DATA_HOME/applications, then those of $XDG_DATA_DIRS).
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::client {

class ProgramLocator {
public:
    struct Folders {
        std::filesystem::path home; // the signed-in user's home
        std::vector<std::filesystem::path> applicationFolders;
    };
    // Folders below an application folder searched for an entry of the name (desktop file IDs
    // such as "kde4-kate.desktop" lie in subfolders).
    static constexpr int SearchDepth = 3;

    explicit ProgramLocator(Folders folders) : folders_(std::move(folders)) {}
    // The folders of the pupil's session: the home, $XDG_DATA_HOME, the system's folders.
    static Folders ofThisSession();
    // The system's application folders ($XDG_DATA_DIRS, by default /usr/local/share and
    // /usr/share, each with "applications"): the programs installed for every user.
    static std::vector<std::filesystem::path> systemApplicationFolders();

    // The entry on this PC: `path` itself when it exists; else the same place in this user's
    // home when `path` lies in another home beside it; else the first entry of the same file name
    // in the application folders; empty when the PC has none.
    std::string locate(const std::string& path) const;

private:
    std::filesystem::path inThisHome(const std::filesystem::path& path) const;

    Folders folders_;
};

} // namespace varnel::client
