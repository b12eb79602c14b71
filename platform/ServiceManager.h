#pragma once
// The service control manager of the pupil PC: programs that run as system services, started
// with the system. On Linux these are systemd units (SystemdServiceManager).
#include <string>
#include <vector>

namespace varnel {

struct ServiceDefinition {
    std::string name;                 // the service's name ("VarnelFirewallService")
    std::string displayName;          // what lists of services show
    std::vector<std::string> command; // the program (an absolute path) and its arguments
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Creates the service, or replaces the definition of one that exists, and lets it start with
    // the system. False with `error` set when that failed.
    virtual bool createService(const ServiceDefinition& service, std::string& error) = 0;
    virtual bool hasService(const std::string& name) const = 0;
    // Whether a package installed the service (it is the package's to define and enable).
    virtual bool isPackagedService(const std::string& name) const = 0;
    // Whether the service starts with the system.
    virtual bool isServiceEnabled(const std::string& name) const = 0;
    // Starts the service now, or starts it again when it runs; the answer does not wait for the
    // program. False with `error` set when the request failed.
    virtual bool restartService(const std::string& name, std::string& error) = 0;
};

} // namespace varnel
