#include "platform/DesktopProgramStarter.h"

#include "platform/SessionLauncher.h"

#include <filesystem>
#include <unistd.h>

namespace varnel {

bool DesktopProgramStarter::open(const std::string& path, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) {
        error = "cannot start \"" + path + "\": no such file";
        return false;
    }
    std::vector<std::string> command;
    if (path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0)
        command = {opener_, "launch", path};
    else if (fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0)
        command = {path};
    else
        command = {opener_, "open", path};
    return launcher_.launch(command, error);
}

} // namespace varnel
