#include "platform/InstalledFiles.h"

#include <system_error>

namespace varnel {

namespace {

std::filesystem::path runningProgram()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

bool lies(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    if (file.empty() || folder.empty())
        return false;
    std::error_code error;
    const auto base = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const auto relative = std::filesystem::weakly_canonical(file, error).lexically_relative(base);
    return !error && !relative.empty() && *relative.begin() != "..";
}

bool isThere(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

CompanionFolders InstalledFiles::compiledFolders(VarnelPackage package)
{
    CompanionFolders folders;
    folders.buildTree = VARNEL_BUILD_TREE;
    if (package == VarnelPackage::Master) {
        folders.installedPrograms = VARNEL_INSTALLED_MASTER_PROGRAMS;
        folders.installedHelp = VARNEL_INSTALLED_MASTER_HELP;
        folders.builtHelp = VARNEL_BUILT_MASTER_HELP;
        return folders;
    }
    folders.installedPrograms = VARNEL_INSTALLED_CLIENT_PROGRAMS;
    folders.installedHelp = VARNEL_INSTALLED_CLIENT_HELP;
    folders.builtHelp = VARNEL_BUILT_CLIENT_HELP;
    folders.builtPrograms = {{"VarnelKiosk", VARNEL_BUILT_KIOSK_FOLDER},
                             {"VarnelClient", VARNEL_BUILT_CLIENT_FOLDER},
                             {"VNFireWallService", VARNEL_BUILT_FIREWALL_FOLDER}};
    return folders;
}

InstalledFiles::InstalledFiles(VarnelPackage package) : InstalledFiles(compiledFolders(package), runningProgram()) {}

InstalledFiles::InstalledFiles(CompanionFolders folders, std::filesystem::path runningProgram)
    : folders_(std::move(folders)), runningProgram_(std::move(runningProgram))
{
}

std::filesystem::path InstalledFiles::choose(const std::filesystem::path& installed, const std::filesystem::path& built) const
{
    if (!built.empty() && lies(runningProgram_, folders_.buildTree))
        return built;
    if (isThere(installed) || built.empty() || !isThere(built))
        return installed;
    return built;
}

std::filesystem::path InstalledFiles::program(const std::string& name) const
{
    const auto folder = folders_.builtPrograms.find(name);
    return choose(folders_.installedPrograms / name,
                  folder == folders_.builtPrograms.end() ? std::filesystem::path() : folder->second / name);
}

std::filesystem::path InstalledFiles::helpPages() const
{
    return choose(folders_.installedHelp, folders_.builtHelp);
}

} // namespace varnel
