#pragma once
// Where a program finds what its package installs beside it (the kiosk browser, the help pages):
// in the folders the package puts them, whatever copy of the program runs (the launcher runs the
// agent's copy in its data folder). A program run from the build tree finds them where the build
// puts them, and so does a copy of a built program where the package is not installed. The
// folders are compiled in.
#include <filesystem>
#include <map>
#include <string>

namespace varnel {

enum class VarnelPackage { Client, Master };

struct CompanionFolders {
    std::filesystem::path installedPrograms; // /usr/lib/varnel/client
    std::filesystem::path installedHelp;     // /usr/share/varnel/client/help
    std::filesystem::path buildTree;         // the build folder the program was built in
    std::filesystem::path builtHelp;         // the help pages there
    std::map<std::string, std::filesystem::path> builtPrograms; // program name -> its folder there
};

class InstalledFiles {
public:
    // The folders compiled into this program for `package`, seen from the running program.
    explicit InstalledFiles(VarnelPackage package);
    // Given folders, seen from `runningProgram` (tests).
    InstalledFiles(CompanionFolders folders, std::filesystem::path runningProgram);

    // The folders compiled in for `package`.
    static CompanionFolders compiledFolders(VarnelPackage package);

    // The program `name` of the package (for example "VarnelKiosk").
    std::filesystem::path program(const std::string& name) const;
    // The folder of the package's help pages.
    std::filesystem::path helpPages() const;

private:
    std::filesystem::path choose(const std::filesystem::path& installed, const std::filesystem::path& built) const;

    CompanionFolders folders_;
    std::filesystem::path runningProgram_;
};

} // namespace varnel
