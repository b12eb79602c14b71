#include "platform/SystemdServiceManager.h"

#include "common/AtomicFile.h"
#include "platform/Systemctl.h"

#include <algorithm>

namespace varnel {

namespace {

bool hasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

// "%" starts a specifier in every unit setting.
std::string escapeSpecifiers(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        if (c == '%')
            result += '%';
        result += c;
    }
    return result;
}

} // namespace

bool SystemdServiceManager::isServiceName(const std::string& name)
{
    return !name.empty() && name.size() <= 200 && name.front() != '-' && name.front() != '.'
        && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == '.';
           });
}

std::string SystemdServiceManager::execArgument(const std::string& argument, bool program)
{
    std::string result = "\"";
    for (const char c : argument) {
        if (c == '\\' || c == '"')
            result += '\\';
        else if (c == '%' || (c == '$' && !program)) // specifiers and variables: doubled, so they stay as typed
            result += c;
        result += c;
    }
    return result + '"';
}

std::optional<std::string> SystemdServiceManager::unitText(const ServiceDefinition& service, std::string& error)
{
    if (!isServiceName(service.name)) {
        error = "not a service name: " + service.name;
        return std::nullopt;
    }
    if (service.command.empty() || service.command.front().empty() || service.command.front().front() != '/') {
        error = "the program of " + service.name + " is not an absolute path";
        return std::nullopt;
    }
    // systemd runs no program whose path holds a quote or a backslash, however it is quoted.
    if (service.command.front().find_first_of("\"'\\") != std::string::npos) {
        error = "systemd cannot run a program whose path holds quotes or backslashes: " + service.command.front();
        return std::nullopt;
    }
    if (hasControlCharacter(service.displayName)
        || std::any_of(service.command.begin(), service.command.end(), hasControlCharacter)) {
        error = "line breaks or control characters in the definition of " + service.name;
        return std::nullopt;
    }
    std::string exec;
    for (const std::string& argument : service.command)
        exec += (exec.empty() ? "" : " ") + execArgument(argument, exec.empty());
    return "[Unit]\n"
           "Description="
        + escapeSpecifiers(service.displayName)
        + "\n"
          "After=network.target\n"
          "\n"
          "[Service]\n"
          "Type=simple\n"
          "ExecStart="
        + exec
        + "\n"
          "Restart=always\n"
          "RestartSec=3\n"
          "\n"
          "[Install]\n"
          "WantedBy=multi-user.target\n";
}

std::filesystem::path SystemdServiceManager::unitFile(const std::string& name) const
{
    return base() / "etc/systemd/system" / (name + ".service");
}

bool SystemdServiceManager::createService(const ServiceDefinition& service, std::string& error)
{
    const std::optional<std::string> text = unitText(service, error);
    if (!text)
        return false;
    try {
        std::filesystem::create_directories(unitFile(service.name).parent_path());
        writeFileAtomically(unitFile(service.name), *text, 0644);
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    if (root_.empty() && !runSystemctl(root_, {"daemon-reload"}, error))
        return false;
    return runSystemctl(root_, {"enable", service.name + ".service"}, error);
}

bool SystemdServiceManager::hasService(const std::string& name) const
{
    std::error_code ec;
    return isServiceName(name) && std::filesystem::exists(unitFile(name), ec);
}

bool SystemdServiceManager::isPackagedService(const std::string& name) const
{
    std::error_code ec;
    return isServiceName(name)
        && (std::filesystem::exists(base() / "lib/systemd/system" / (name + ".service"), ec)
            || std::filesystem::exists(base() / "usr/lib/systemd/system" / (name + ".service"), ec));
}

bool SystemdServiceManager::isServiceEnabled(const std::string& name) const
{
    std::string error;
    return isServiceName(name) && runSystemctl(root_, {"--quiet", "is-enabled", name + ".service"}, error);
}

bool SystemdServiceManager::restartService(const std::string& name, std::string& error)
{
    if (!isServiceName(name)) {
        error = "not a service name: " + name;
        return false;
    }
    if (!root_.empty()) {
        error = "services below a root folder are not started";
        return false;
    }
    return runSystemctl(root_, {"--no-block", "restart", name + ".service"}, error);
}

} // namespace varnel
