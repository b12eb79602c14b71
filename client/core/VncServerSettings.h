#pragma once
// `SetVNCValues` on the pupil PC: the VNC server's security type and port, kept where the VNC
// server reads them (the registry key "SOFTWARE\REALVNC\WINVNC4" of the current user and of the
// machine, in the agent's key store), then handed to whoever runs the server (x11vnc) to apply.
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace varnel::client {

class VncServerSettings {
public:
    static inline const std::string KeyPath = "SOFTWARE\\REALVNC\\WINVNC4";
    static constexpr int DefaultPort = 5900;

    struct Values {
        bool passwordRequired = true; // "SecurityTypes": "VncAuth", or "None"
        int port = DefaultPort;       // "PortNumber"
    };
    // Applies the stored values to the running VNC server; not set: the values wait for its start.
    using Applier = std::function<void(const Values&)>;

    // `registryRoot` is the folder of the agent's key store.
    explicit VncServerSettings(QString registryRoot, Applier apply = {});

    // Carries out one `SetVNCValues` line, split into its fields. Returns true when a value was
    // written to at least one hive.
    bool SetVNCValues(const std::vector<std::string>& fields);

    // What the machine's key holds now (defaults for what is missing).
    Values current() const;

private:
    QString root;
    Applier apply;
};

} // namespace varnel::client
