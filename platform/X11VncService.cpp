#include "platform/X11VncService.h"


#include <regex>

namespace varnel {

X11VncService::X11VncService(ServiceManager& services, std::string display, std::filesystem::path passwordFile,
                             std::string program)
    : services_(services)
    , display_(checkedDisplay(display))
    , passwordFile_(std::move(passwordFile))
    , program_(std::move(program))
{
}

std::string X11VncService::checkedDisplay(const std::string& display)
{
    static const std::regex form(R"(:[0-9]{1,4}(\.[0-9]{1,2})?)");
    return std::regex_match(display, form) ? display : ":0";
}

ServiceDefinition X11VncService::definition(int port, bool passwordRequired) const
{
    if (port < 1 || port > 65535)
        port = DefaultPort;
    // -auth guess finds the key of the display manager's display; before the display exists
    // x11vnc ends and systemd starts it again. -forever and -shared serve one viewer after another
    // and beside each other; -norc keeps an rc file from changing any of this.
    std::vector<std::string> command{program_, "-display", display_, "-auth", "guess", "-forever",
                                     "-shared", "-norc", "-rfbport", std::to_string(port)};
    if (passwordRequired) {
        command.push_back("-passwdfile");
        command.push_back(passwordFile_.string());
    } else {
        command.push_back("-nopw");
    }
    return ServiceDefinition{ServiceName, DisplayName, command};
}

bool X11VncService::install(int port, bool passwordRequired, std::string& error)
{
    return services_.createService(definition(port, passwordRequired), error);
}

bool X11VncService::apply(int port, bool passwordRequired, std::string& error)
{
    if (!services_.hasService(ServiceName))
        return true;
    return install(port, passwordRequired, error) && services_.restartService(ServiceName, error);
}

} // namespace varnel
