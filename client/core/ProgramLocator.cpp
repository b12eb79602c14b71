#include "client/core/ProgramLocator.h"

#include "platform/PupilSession.h"

#include <cstdlib>
#include <iterator>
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
        // No pupil's session to name: the system's folders alone.
    }
    Folders folders;
    folders.home = session.home;
    const auto dataHomeVariable = session.environment.find("XDG_DATA_HOME");
    const std::string dataHome = dataHomeVariable == session.environment.end() ? "" : dataHomeVariable->second;
    if (!dataHome.empty())
        folders.applicationFolders.push_back(fs::path(dataHome) / "applications");
    else if (!folders.home.empty())
        folders.applicationFolders.push_back(folders.home / ".local/share/applications");
    for (fs::path& folder : systemApplicationFolders())
        folders.applicationFolders.push_back(std::move(folder));
    return folders;
}

fs::path ProgramLocator::inThisHome(const fs::path& path) const
{
    // "/home/anna/Desktop/x.desktop" for the home "/home/ben": "/home/ben/Desktop/x.desktop".
    const fs::path& home = folders_.home;
    if (home.empty() || !home.has_parent_path())
        return {};
    const fs::path relative = path.lexically_relative(home.parent_path());
    if (relative.empty() || relative.begin() == relative.end() || *relative.begin() == "..")
        return {};
    fs::path rest;
    for (auto part = std::next(relative.begin()); part != relative.end(); ++part)
        rest /= *part;
    if (rest.empty())
        return {};
    return home / rest;
}

std::string ProgramLocator::locate(const std::string& path) const
{
    if (path.empty())
        return {};
    const fs::path given(path);
    if (isFile(given))
        return path;
    if (const fs::path here = inThisHome(given); !here.empty() && isFile(here))
        return here.string();
    const fs::path name = given.filename();
    for (const fs::path& folder : folders_.applicationFolders)
        if (fs::path found = findByName(folder, name, SearchDepth); !found.empty())
            return found.string();
    return {};
}

} // namespace varnel::client
