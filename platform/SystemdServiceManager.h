#pragma once
// Services as systemd units: "<name>.service" below /etc/systemd/system, run as root, wanted by
// multi-user.target and started again when they fail. A packaged service is a unit below
// /lib/systemd/system or /usr/lib/systemd/system, which a unit below /etc would shadow. With a root folder the unit files of that
// folder are written and enabled instead of the running system's (tests); nothing is started there.
#include "platform/ServiceManager.h"

#include <filesystem>
#include <optional>
#include <string>

namespace varnel {

class SystemdServiceManager : public ServiceManager {
public:
    // An empty root means the running system.
    explicit SystemdServiceManager(std::filesystem::path root = {}) : root_(std::move(root)) {}

    bool createService(const ServiceDefinition& service, std::string& error) override;
    bool restartService(const std::string& name, std::string& error) override;
    bool hasService(const std::string& name) const override;
    bool isPackagedService(const std::string& name) const override;
    bool isServiceEnabled(const std::string& name) const override;

    // The unit file of a service: where it lies and what it holds.
    std::filesystem::path unitFile(const std::string& name) const;
    // The unit's text, or nothing (with `error` set) for a name or a text a unit cannot hold.
    static std::optional<std::string> unitText(const ServiceDefinition& service, std::string& error);
    // One argument of an ExecStart line: quoted, with what systemd would expand escaped (the
    // program itself is not searched for variables).
    static std::string execArgument(const std::string& argument, bool program = false);

    static bool isServiceName(const std::string& name);

private:
    std::filesystem::path base() const { return root_.empty() ? std::filesystem::path("/") : root_; }

    std::filesystem::path root_;
};

} // namespace varnel
