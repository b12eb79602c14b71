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
    return Result::failed("\"" + path + "\" kann nicht gestartet werden: Die Datei ist nicht vorhanden.");
}

} // namespace

std::string ProgramStarter::openerFailureText(const std::string& path, int exitCode)
{
    return "\"" + path + "\" konnte nicht geöffnet werden: Keine Anwendung dafür gefunden oder gestartet ("
        + (exitCode < 0 ? std::string("gio wurde abgebrochen") : "gio endete mit " + std::to_string(exitCode)) + ").";
}

Result DesktopProgramStarter::open(const std::string& path, LateFailure lateFailure)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return missing(path);
    if (isDesktopEntry(path))
        return launch({opener_, "launch", path}, path, std::move(lateFailure));
    if (isExecutable(path))
        return launch({path}, path, std::move(lateFailure));
    return launch({opener_, "open", path}, path, std::move(lateFailure));
}

Result DesktopProgramStarter::start(const std::string& program, const std::vector<std::string>& files, LateFailure lateFailure)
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
        return Result::failed("\"" + program + "\" kann nicht gestartet werden: Es ist kein Programm.");
    command.insert(command.end(), files.begin(), files.end());
    return launch(command, program, std::move(lateFailure));
}

Result DesktopProgramStarter::launch(const std::vector<std::string>& command, const std::string& path, LateFailure lateFailure)
{
    std::string error;
    // A program run directly has started once it runs; the opener has done its work only when
    // it ends well.
    const bool watched = command.front() == opener_;
    const bool started = watched ? launcher_.launchWatched(command, error,
                                       [path, lateFailure = std::move(lateFailure)](int exitCode) {
                                           if (exitCode != 0 && lateFailure)
                                               lateFailure(openerFailureText(path, exitCode));
                                       })
                                 : launcher_.launch(command, error);
    if (!started)
        return Result::failed(error);
    return Result::done();
}

} // namespace varnel
