#include "driver/host/LogEventServer.h"

#include "driver/host/RootSocket.h"

#include <QLocalSocket>

#include <algorithm>

namespace varnel::pktwarden {

LogEventServer::LogEventServer(QObject* parent) : QObject(parent)
{
    connect(&server_, &QLocalServer::newConnection, this, &LogEventServer::acceptReaders);
}

bool LogEventServer::listen(const std::string& path, std::string& error)
{
    const int fd = RootSocket::listenAt(path, error);
    return fd >= 0 && server_.listen(fd);
}

void LogEventServer::acceptReaders()
{
    while (QLocalSocket* reader = server_.nextPendingConnection()) {
        if (!RootSocket::peerMayControl(static_cast<int>(reader->socketDescriptor()))) {
            reader->abort();
            reader->deleteLater();
            continue;
        }
        readers_.push_back(reader);
        connect(reader, &QLocalSocket::disconnected, this, [this, reader] {
            readers_.erase(std::remove(readers_.begin(), readers_.end(), reader), readers_.end());
            reader->deleteLater();
        });
    }
}

void LogEventServer::signal()
{
    // Set from the packet thread while the logger lock is held: only note it, and wake the
    // readers from the event loop.
    if (wakePending_.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &LogEventServer::wakeReaders, Qt::QueuedConnection);
}

void LogEventServer::wakeReaders()
{
    wakePending_ = false;
    for (QLocalSocket* reader : readers_) {
        // A wake-up still unread is enough: a slow reader's buffer never grows.
        if (reader->bytesToWrite() == 0)
            reader->write("\x01", 1);
    }
}

} // namespace varnel::pktwarden
