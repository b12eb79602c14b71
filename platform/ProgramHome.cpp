#include "platform/ProgramHome.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace varnel {

namespace {

bool present(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

bool isWritableFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

} // namespace

std::filesystem::path chooseProgramHome(const HomeCandidates& candidates)
{
    if (present(candidates.homeOption))
        return std::filesystem::absolute(*candidates.homeOption);
    if (present(candidates.environment))
        return std::filesystem::absolute(*candidates.environment);
    if (isWritableFolder(candidates.executableFolder))
        return candidates.executableFolder;
    return candidates.fallback;
}

std::optional<std::string> homeOption(const std::vector<std::string>& arguments)
{
    const std::string option = "--home";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].rfind(option + "=", 0) == 0)
            return arguments[i].substr(option.size() + 1);
    }
    return std::nullopt;
}

std::filesystem::path executableFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path programHome(int argc, char** argv, const std::filesystem::path& fallback)
{
    HomeCandidates candidates;
    candidates.homeOption = homeOption(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const char* env = std::getenv("VARNEL_HOME"))
        candidates.environment = env;
    candidates.executableFolder = executableFolder();
    candidates.fallback = fallback;
    return chooseProgramHome(candidates);
}

} // namespace varnel
