#include "platform/X11VncService.h"

#include "platform/KeyStore.h"

#include <regex>

namespace varnel {

VncServerSettings VncServerSettings::read(const KeyStore& registry)
{
    VncServerSettings settings;
    std::optional<KeyStore::Key> key;
    try {
        key = registry.open(KeyPath, false);
    } catch (const std::exception&) {
    }
    if (!key)
        return settings;
    if (const auto port = key->readInteger("PortNumber"); port && *port >= 1 && *port <= 65535)
        settings.port = *port;
    if (const auto types = key->readString("SecurityTypes"))
        settings.passwordRequired = *types != "None";
    return settings;
}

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

ServiceDefinition X11VncService::definition(const VncServerSettings& settings) const
{
    // -auth guess finds the key of the display manager's display; before the display exists
    // x11vnc ends and systemd starts it again. -forever and -shared serve one viewer after another
    // and beside each other; -norc keeps an rc file from changing any of this.
    std::vector<std::string> command{program_, "-display", display_, "-auth", "guess", "-forever",
                                     "-shared", "-norc", "-rfbport", std::to_string(settings.port)};
    if (settings.passwordRequired) {
        command.push_back("-passwdfile");
        command.push_back(passwordFile_.string());
    } else {
        command.push_back("-nopw");
    }
    return ServiceDefinition{ServiceName, DisplayName, command};
}

bool X11VncService::install(const VncServerSettings& settings, std::string& error)
{
    return services_.createService(definition(settings), error);
}

bool X11VncService::apply(const VncServerSettings& settings, std::string& error)
{
    return install(settings, error) && services_.restartService(ServiceName, error);
}

} // namespace varnel
