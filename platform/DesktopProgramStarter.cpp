#include "platform/DesktopProgramStarter.h"

#include "platform/SessionLauncher.h"

#include <filesystem>
#include <unistd.h>

namespace varnel {

Result DesktopProgramStarter::open(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return Result::failed("cannot start \"" + path + "\": no such file");
    std::vector<std::string> command;
    if (path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0)
        command = {opener_, "launch", path};
    else if (fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0)
        command = {path};
    else
        command = {opener_, "open", path};
    std::string error;
    if (!launcher_.launch(command, error))
        return Result::failed(error);
    return Result::done();
}

} // namespace varnel
