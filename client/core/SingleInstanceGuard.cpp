#include "client/core/SingleInstanceGuard.h"

#include "common/ClientFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QTimer>

namespace varnel::client {

namespace {

constexpr int HandOverTimeoutMs = 2000;

QString serverNameFor(const QString& programFolder)
{
    const QByteArray folder = QDir(programFolder).absolutePath().toUtf8();
    return "VarnelClient-" + QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , serverName_(serverNameFor(programFolder))
    , lock_(QDir(programFolder).filePath(QString::fromLatin1(ClientFiles::InstanceLock)))
{
    lock_.setStaleLockTime(0); // a lock of a process that no longer runs is taken over
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

bool SingleInstanceGuard::claim()
{
    if (!lock_.tryLock(0))
        return false;
    QLocalServer::removeServer(serverName_); // left over from a crashed start
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstanceGuard::readHandOver);
    server_->listen(serverName_);
    return true;
}

void SingleInstanceGuard::readHandOver()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket] {
            const QByteArray bytes = socket->readAll().left(64 * 1024);
            emit secondStart(QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts));
        });
    }
}

void SingleInstanceGuard::notifyRunningInstance(const QStringList& arguments, std::function<void()> done)
{
    auto* socket = new QLocalSocket(this);
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    const auto end = [socket, finish] {
        if (*finish)
            std::exchange(*finish, {})();
        socket->deleteLater();
    };
    connect(socket, &QLocalSocket::connected, socket, [socket, arguments] {
        socket->write(arguments.join('\n').toUtf8());
        socket->disconnectFromServer();
    });
    connect(socket, &QLocalSocket::disconnected, socket, end);
    connect(socket, &QLocalSocket::errorOccurred, socket, end);
    QTimer::singleShot(HandOverTimeoutMs, socket, end);
    socket->connectToServer(serverName_);
}

void SingleInstanceGuard::release()
{
    server_.reset();
    if (lock_.isLocked())
        lock_.unlock();
}

} // namespace varnel::client
