#pragma once
// The pupil PC's VNC server: x11vnc on the pupil's display as the system service "WinVNC4",
// which the master's VNC viewer reaches on its port, with or without the password. The password is
// the first line of a file that only its owner may read, handed to x11vnc by name, so it never
// stands on a command line or in a log.
#include "platform/ServiceManager.h"

#include <filesystem>
#include <string>

namespace varnel {

class X11VncService {
public:
    static constexpr const char* ServiceName = "WinVNC4";
    static constexpr const char* DisplayName = "WinVNC4 Server";
    static constexpr const char* DefaultProgram = "/usr/bin/x11vnc";
    static constexpr int DefaultPort = 5900;

    // `display` is the pupil's X display (":0"); `passwordFile` the owner-only password file.
    X11VncService(ServiceManager& services, std::string display, std::filesystem::path passwordFile,
                  std::string program = DefaultProgram);

    // The service as it runs on `port` (outside 1..65535: the default port), with or without the
    // password.
    ServiceDefinition definition(int port, bool passwordRequired) const;
    // Creates (or redefines) the service, which starts with the system.
    bool install(int port, bool passwordRequired, std::string& error);
    // Redefines an installed service for changed settings and starts it again; a PC without the
    // service keeps it that way.
    bool apply(int port, bool passwordRequired, std::string& error);

    // A display name of the form ":N" or ":N.S"; anything else gives ":0".
    static std::string checkedDisplay(const std::string& display);

private:
    ServiceManager& services_;
    std::string display_;
    std::filesystem::path passwordFile_;
    std::string program_;
};

} // namespace varnel
