#include "client/core/ProgramLocator.h"

#include "platform/DesktopEntry.h"
#include "platform/OnlyRootMayChange.h"
#include "platform/PupilSession.h"

#include <cstdlib>
#include <stdexcept>
#include <sstream>

namespace fs = std::filesystem;

namespace varnel::client {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

fs::path findByName(const fs::path& folder, const fs::path& name, int depth)
{
    if (isFile(folder / name))
        return folder / name;
    if (depth <= 0)
        return {};
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_directory(kindError) || it->is_symlink(kindError))
            continue;
        if (fs::path found = findByName(it->path(), name, depth - 1); !found.empty())
            return found;
    }
    return {};
}

} // namespace

std::vector<fs::path> ProgramLocator::systemApplicationFolders()
{
    std::string dataDirs = environment("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    std::vector<fs::path> folders;
    std::istringstream list(dataDirs);
    for (std::string dir; std::getline(list, dir, ':');)
        if (!dir.empty())
            folders.push_back(fs::path(dir) / "applications");
    return folders;
}

ProgramLocator::Folders ProgramLocator::ofThisSession()
{
    // The pupil's, who opens the programs, not the agent's own.
    PupilSession session;
    try {
        session = PupilSession::current();
    } catch (const std::runtime_error&) {
        // No pupil's session to name: the entries keep their plain names.
    }
    return ofSession(session);
}

ProgramLocator::Folders ProgramLocator::ofSession(const PupilSession& session)
{
    Folders folders;
    folders.applicationFolders = systemApplicationFolders();
    folders.locales = environmentLocales(session.environment);
    return folders;
}

bool ProgramLocator::isTrusted(const fs::path& entry) const
{
    return isFile(entry) && onlyRootMayChange(entry);
}

std::string ProgramLocator::locate(const std::string& path) const
{
    if (path.empty())
        return {};
    const fs::path given(path);
    if (isTrusted(given))
        return path;
    const fs::path name = given.filename();
    for (const fs::path& folder : folders_.applicationFolders)
        if (fs::path found = findByName(folder, name, SearchDepth); !found.empty() && isTrusted(found))
            return found.string();
    return {};
}

std::string ProgramLocator::nameOf(const std::string& entry) const
{
    const std::optional<DesktopEntry> read = DesktopEntry::read(entry, folders_.locales);
    return read ? read->name : std::string();
}

} // namespace varnel::client
