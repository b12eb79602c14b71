#include "client/core/KioskBrowser.h"

#include "client/core/ClientLogging.h"
#include "platform/SessionLauncher.h"
#include "platform/WorkstationLock.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>

namespace varnel::client {

namespace {

constexpr const char* SocketName = "kiosk";

// A folder of its own for the socket, which the pupil may pass through but not list or change.
QString makeSocketFolder()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/varnel-kiosk-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return {};
    ::chmod(pattern.constData(), 0711);
    return QFile::decodeName(pattern);
}

std::optional<uid_t> peerUser(const QLocalSocket& socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::nullopt;
    return peer.uid;
}

} // namespace

KioskBrowser::KioskBrowser(Parts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts))
    , folder_(makeSocketFolder())
{
    // Anyone may connect to the socket itself; who did is checked on every connection.
    server_.setSocketOptions(QLocalServer::WorldAccessOption);
    if (!folder_.isEmpty())
        server_.listen(folder_ + QLatin1Char('/') + QLatin1String(SocketName));
    connect(&server_, &QLocalServer::newConnection, this, &KioskBrowser::acceptKiosk);
    startTimeout_.setSingleShot(true);
    startTimeout_.setInterval(StartTimeoutMs);
}

KioskBrowser::~KioskBrowser()
{
    if (kiosk_)
        kiosk_->abort();
    server_.close();
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
}

bool KioskBrowser::OpenKiosk(const BrowserFlags& flags, const std::string& address, std::string& error)
{
    // Both stay as they are until the next profile application, also when the pupil quits.
    for (const auto& [which, on] : {std::pair{LockSwitch::RightButton, !flags.isSet(BrowserSwitch::RightButtonActive)},
                                    std::pair{LockSwitch::AltF4, !flags.isSet(BrowserSwitch::CloseAllowed)}}) {
        if (const Result set = parts_.lock.setSwitch(which, on); !set)
            qCWarning(clientLog) << "kiosk browser:" << set.error().c_str();
    }
    const KioskCommand command = KioskCommand::open(flags, address);
    if (kiosk_) {
        send(command);
        return true;
    }
    pending_ = command;
    if (startTimeout_.isActive())
        return true; // started already, not yet connected
    if (!server_.isListening()) {
        error = "the kiosk browser's socket cannot be opened: " + server_.errorString().toStdString();
        return false;
    }
    std::vector<std::string> launch = parts_.program;
    launch.push_back("--agent");
    launch.push_back(server_.fullServerName().toStdString());
    if (!parts_.launcher.launch(launch, error))
        return false;
    startTimeout_.start();
    return true;
}

void KioskBrowser::hide()
{
    if (kiosk_)
        send(KioskCommand::hide());
    else if (startTimeout_.isActive())
        pending_ = KioskCommand::hide();
}

void KioskBrowser::acceptKiosk()
{
    while (QLocalSocket* connection = server_.nextPendingConnection()) {
        if (peerUser(*connection) != parts_.pupil) {
            connection->abort();
            connection->deleteLater();
            continue;
        }
        // The newest process is the one started last; an older one is let go.
        if (kiosk_) {
            kiosk_->disconnect(this);
            kiosk_->abort();
            kiosk_->deleteLater();
        }
        kiosk_ = connection;
        startTimeout_.stop();
        // The kiosk says nothing the agent needs; what it sends is dropped.
        connect(connection, &QLocalSocket::readyRead, connection, [connection] { connection->readAll(); });
        connect(connection, &QLocalSocket::disconnected, this, [this, connection] {
            if (kiosk_ == connection)
                kiosk_ = nullptr;
            connection->deleteLater();
            emit kioskLost();
        });
        if (pending_) {
            send(*pending_);
            pending_.reset();
        }
        emit kioskConnected();
    }
}

void KioskBrowser::send(const KioskCommand& command)
{
    const std::string line = command.line();
    kiosk_->write(line.data(), qint64(line.size()));
    kiosk_->flush();
}

} // namespace varnel::client
