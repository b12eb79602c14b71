#include "firewall-service/TVarnelFirewallService.h"

#include "common/AtomicFile.h"
#include "common/ByteOrder.h"
#include "common/ClientIni.h"
#include "firewall-service/FirewallServiceSettings.h"
#include "firewall-service/PolicyFile.h"
#include "platform/Firewall.h"
#include "platform/SocketPeer.h"

#include <QFileInfo>
#include <QTcpSocket>

#include <unistd.h>

namespace varnel::firewall {

namespace {

constexpr std::int32_t CommandUnblock = 0;
constexpr std::int32_t CommandBlock = 1;

} // namespace

TVarnelFirewallService::TVarnelFirewallService(std::filesystem::path home, Firewall& firewall, Log log,
                                               QObject* parent, std::optional<uid_t> agentUser)
    : QObject(parent), home_(std::move(home)), firewall_(firewall), log_(std::move(log)),
      agentUser_(agentUser.value_or(::geteuid()))
{
    connect(&ipv4_, &QTcpServer::newConnection, this, [this] { acceptConnections(&ipv4_); });
    connect(&ipv6_, &QTcpServer::newConnection, this, [this] { acceptConnections(&ipv6_); });
    restoreRetry_.setInterval(RestoreRetryMs);
    connect(&restoreRetry_, &QTimer::timeout, this, [this] {
        if (restoreLock(false))
            restoreRetry_.stop();
    });
}

bool TVarnelFirewallService::start(std::string& error)
{
    const FirewallServiceSettings settings = FirewallServiceSettings::load(home_);
    dataFolder_ = settings.dataFolder;
    if (settings.firewallPort < 1 || settings.firewallPort > 65535) {
        error = "firewall port " + std::to_string(settings.firewallPort) + " is out of range";
        return false;
    }
    if (!restoreLock(true))
        restoreRetry_.start();
    if (!listenOn(static_cast<quint16>(settings.firewallPort), error))
        return false;
    watchSettings();
    return true;
}

void TVarnelFirewallService::watchSettings()
{
    // The agent replaces the file (a new file renamed over it): the folder's watch sees that,
    // the file's own sees a change in place; a replaced file is watched anew.
    connect(&settingsWatcher_, &QFileSystemWatcher::directoryChanged, this, &TVarnelFirewallService::followSettings);
    connect(&settingsWatcher_, &QFileSystemWatcher::fileChanged, this, &TVarnelFirewallService::followSettings);
    settingsWatcher_.addPath(QString::fromStdString(home_.string()));
    followSettings();
}

void TVarnelFirewallService::followSettings()
{
    const QString file = QString::fromStdString((home_ / ClientIni::FileName).string());
    if (!settingsWatcher_.files().contains(file) && QFileInfo::exists(file))
        settingsWatcher_.addPath(file);
    const int wanted = FirewallServiceSettings::load(home_).firewallPort;
    const quint16 previous = port(); // 0 when a change before this one left the service deaf
    if (wanted == previous || wanted < 1 || wanted > 65535)
        return;
    std::string error;
    if (listenOn(static_cast<quint16>(wanted), error)) {
        log_("the settings name another base port: listening on port " + std::to_string(wanted) + " (loopback).");
        return;
    }
    std::string again;
    if (previous != 0 && listenOn(previous, again))
        log_(error + "; still listening on port " + std::to_string(previous) + ".");
    else
        log_(error + "; not listening until the next change of the settings" + (again.empty() ? "" : ": " + again));
}

bool TVarnelFirewallService::listenOn(quint16 port, std::string& error)
{
    // Connections already made stay open: those still waiting to be taken are taken first (a poll,
    // it never waits), since closing a server drops them.
    for (QTcpServer* server : {&ipv4_, &ipv6_}) {
        while (server->isListening() && server->waitForNewConnection(0))
            acceptConnections(server);
    }
    ipv4_.close();
    ipv6_.close();
    // Loopback only: no other PC of the network may lift the teacher's lock.
    if (!ipv4_.listen(QHostAddress::LocalHost, port)) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ipv4_.errorString().toStdString();
        return false;
    }
    if (!ipv6_.listen(QHostAddress::LocalHostIPv6, port)) {
        // Without IPv6 on the PC, "localhost" can only mean 127.0.0.1; any other failure (the
        // port taken by someone else) would let another program take the client's commands.
        const auto reason = ipv6_.serverError();
        if (reason != QAbstractSocket::UnsupportedSocketOperationError
            && reason != QAbstractSocket::SocketAddressNotAvailableError) {
            error = "cannot listen on [::1]:" + std::to_string(port) + ": " + ipv6_.errorString().toStdString();
            ipv4_.close();
            return false;
        }
        log_("IPv6 loopback is not available; listening on 127.0.0.1 only.");
    }
    return true;
}

void TVarnelFirewallService::stop()
{
    restoreRetry_.stop();
    settingsWatcher_.disconnect(this);
    ipv4_.close();
    ipv6_.close();
    unblock();
}

quint16 TVarnelFirewallService::port() const { return ipv4_.serverPort(); }

std::filesystem::path TVarnelFirewallService::policyPath() const { return dataFolder_ / PolicyFile::FileName; }

void TVarnelFirewallService::acceptConnections(QTcpServer* server)
{
    while (QTcpSocket* connection = server->nextPendingConnection()) {
        if (!fromAgent(connection)) {
            connection->abort();
            connection->deleteLater();
            continue;
        }
        connect(connection, &QTcpSocket::readyRead, this, [this, connection] { readCommands(connection); });
        connect(connection, &QTcpSocket::disconnected, this, [this, connection] {
            pending_.erase(connection);
            connection->deleteLater();
        });
    }
}

bool TVarnelFirewallService::fromAgent(QTcpSocket* connection) const
{
    std::string error;
    const std::optional<uid_t> owner = localTcpPeerOwner(static_cast<int>(connection->socketDescriptor()), error);
    if (owner == agentUser_)
        return true;
    const std::string peer = "[" + connection->peerAddress().toString().toStdString() + "]:"
        + std::to_string(connection->peerPort());
    log_("refused a connection from " + peer + ", "
         + (owner ? "a socket of user " + std::to_string(*owner) : error) + ": only the agent's user ("
         + std::to_string(agentUser_) + ") may command the firewall.");
    return false;
}

void TVarnelFirewallService::readCommands(QTcpSocket* connection)
{
    QByteArray& bytes = pending_[connection];
    bytes.append(connection->readAll());
    qsizetype used = 0;
    while (bytes.size() - used >= 4) {
        const std::int32_t command = bigEndian32(std::string_view(bytes.constData() + used, 4));
        used += 4;
        if (!handleCommand(command)) {
            pending_.erase(connection);
            connection->abort();
            return;
        }
    }
    bytes.remove(0, used);
}

bool TVarnelFirewallService::handleCommand(std::int32_t command)
{
    restoreRetry_.stop(); // the agent's command decides now
    switch (command) {
    case CommandBlock:
        block();
        return true;
    case CommandUnblock:
        rememberLock(false);
        return unblock();
    default:
        return true; // read and ignored
    }
}

void TVarnelFirewallService::block()
{
    const std::string blockPort = FirewallServiceSettings::readBlockPort(home_, log_);
    const std::filesystem::path path = policyPath();
    try {
        writeFileAtomically(path, PolicyFile::text(blockPort));
    } catch (const std::exception& failure) {
        log_("cannot write the policy file " + path.string() + ": " + failure.what() + "; nothing activated.");
        return;
    }
    rememberLock(true);
    std::string error;
    if (!firewall_.activate(path.string(), error))
        log_("cannot activate " + path.string() + ": " + error);
}

bool TVarnelFirewallService::restoreLock(bool sayFailure)
{
    std::error_code ignored;
    if (!std::filesystem::exists(dataFolder_ / ActiveFileName, ignored))
        return true;
    const std::filesystem::path path = policyPath();
    std::string error;
    if (firewall_.activate(path.string(), error)) {
        log_("the Internet lock was on when the service ended: " + path.string() + " is in force again.");
        return true;
    }
    if (sayFailure)
        log_("the Internet lock was on when the service ended, but " + path.string()
             + " cannot be activated again yet (trying every second): " + error);
    return false;
}

void TVarnelFirewallService::rememberLock(bool on)
{
    const std::filesystem::path marker = dataFolder_ / ActiveFileName;
    try {
        if (on) {
            writeFileAtomically(marker, "1\r\n");
        } else if (std::error_code failure; !std::filesystem::remove(marker, failure) && failure) {
            throw std::runtime_error(failure.message());
        }
    } catch (const std::exception& failure) {
        log_("cannot " + std::string(on ? "write " : "remove ") + marker.string() + ": " + failure.what());
    }
}

bool TVarnelFirewallService::unblock()
{
    std::string error;
    if (firewall_.deactivate(error))
        return true;
    log_("cannot deactivate the firewall: " + error);
    return false;
}

} // namespace varnel::firewall
