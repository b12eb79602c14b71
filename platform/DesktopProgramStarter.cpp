#include "platform/DesktopProgramStarter.h"

#include "platform/SessionLauncher.h"

#include <filesystem>
#include <unistd.h>

namespace varnel {

namespace {

bool isDesktopEntry(const std::string& path)
{
    return path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0;
}

bool isExecutable(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

Result missing(const std::string& path)
{
    return Result::failed("cannot start \"" + path + "\": no such file");
}

} // namespace

Result DesktopProgramStarter::open(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return missing(path);
    if (isDesktopEntry(path))
        return launch({opener_, "launch", path});
    if (isExecutable(path))
        return launch({path});
    return launch({opener_, "open", path});
}

Result DesktopProgramStarter::start(const std::string& program, const std::vector<std::string>& files)
{
    std::error_code ec;
    if (program.empty() || !std::filesystem::exists(program, ec))
        return missing(program);
    std::vector<std::string> command;
    if (isDesktopEntry(program))
        command = {opener_, "launch", program};
    else if (isExecutable(program))
        command = {program};
    else
        return Result::failed("cannot start \"" + program + "\": not a program");
    command.insert(command.end(), files.begin(), files.end());
    return launch(command);
}

Result DesktopProgramStarter::launch(const std::vector<std::string>& command)
{
    std::string error;
    if (!launcher_.launch(command, error))
        return Result::failed(error);
    return Result::done();
}

} // namespace varnel
