#pragma once
// The firewall service: takes `FirewallCommand` integers from the client agent on the
// firewall port (loopback only) and switches the Internet lock: 1 writes the policy file and
// activates it, 0 deactivates, any other value changes nothing. Commands are handled one at
// a time on the main thread; the service never answers. It obeys only the agent: a connection
// from a socket of any other user of the PC (a pupil's `nc`) is refused and logged.
//
// While the lock is on, the file "PktGuard.active" beside the policy file says so; a service that
// ended while the lock was on (stopped, killed, crashed) activates the policy file again at its
// next start, so restarting it never lifts the teacher's lock. When the packet filter is not ready
// yet (both start at boot), it tries again every second until it is, or a command comes.
//
// The firewall port follows "VarnelClient.ini": when the registration writes another base port,
// the service listens on the new port at once (connections already open stay), so the agent's
// lock commands reach it before the PC has restarted.
#include "common/ClientFiles.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class QTcpSocket;

namespace varnel {
class Firewall;
} // namespace varnel

namespace varnel::firewall {

class TVarnelFirewallService : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const std::string&)>;

    // `agentUser`: the user the agent runs as, by default the service's own (both run as root).
    TVarnelFirewallService(std::filesystem::path home, Firewall& firewall, Log log, QObject* parent = nullptr,
                           std::optional<uid_t> agentUser = std::nullopt);

    static constexpr const char* ActiveFileName = ClientFiles::PolicyActive;
    // How often the service tries again to put a remembered lock in force.
    static constexpr int RestoreRetryMs = 1000;

    // Reads the settings, puts the lock in force again when it was on when the service ended,
    // and listens on 127.0.0.1 and ::1; false with `error` set when the service cannot listen.
    // From then on it follows the firewall port of the settings.
    bool start(std::string& error);
    // Lifts the lock: the service's last act when it stops. The lock stays remembered, for the
    // next start.
    void stop();

    quint16 port() const;
    std::filesystem::path policyPath() const;

private:
    bool listenOn(quint16 port, std::string& error);
    // The settings changed: listens on their firewall port when that is another one.
    void followSettings();
    void watchSettings();
    void acceptConnections(QTcpServer* server);
    // True when the connection comes from a socket of the agent's user; otherwise logs why not.
    bool fromAgent(QTcpSocket* connection) const;
    void readCommands(QTcpSocket* connection);
    // False when the connection is to be closed.
    bool handleCommand(std::int32_t command);
    void block();
    bool unblock();
    // True when the lock was off, or is in force again.
    bool restoreLock(bool sayFailure);
    void rememberLock(bool on);

    std::filesystem::path home_;
    Firewall& firewall_;
    Log log_;
    uid_t agentUser_;
    std::filesystem::path dataFolder_;
    QTimer restoreRetry_;
    QFileSystemWatcher settingsWatcher_;
    // Declared before the servers: their connections, destroyed with them, still find it.
    std::map<QTcpSocket*, QByteArray> pending_;
    QTcpServer ipv4_;
    QTcpServer ipv6_;
};

} // namespace varnel::firewall
