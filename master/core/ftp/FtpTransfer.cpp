#include "master/core/ftp/FtpTransfer.h"

#include <QSaveFile>
#include <QTcpSocket>

namespace varnel::master {

namespace {
constexpr qint64 ChunkBytes = 64 * 1024;
constexpr qint64 MaxQueuedBytes = 4 * ChunkBytes;
} // namespace

FtpTransfer::FtpTransfer(Direction direction, QTcpSocket* socket, std::unique_ptr<QIODevice> device,
                         int idleTimeoutMs, QObject* parent)
    : QObject(parent), m_direction(direction), m_socket(socket), m_device(std::move(device))
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { finish(false, QStringLiteral("data connection idle too long")); });
}

FtpTransfer::~FtpTransfer()
{
    if (auto* saveFile = qobject_cast<QSaveFile*>(m_device.get()))
        saveFile->cancelWriting();
}

void FtpTransfer::start()
{
    m_idle.start();
    connect(m_socket, &QTcpSocket::disconnected, this, &FtpTransfer::peerClosed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            finish(false, m_socket->errorString());
    });
    if (m_direction == Direction::Send) {
        connect(m_socket, &QTcpSocket::bytesWritten, this, &FtpTransfer::sendMore);
        sendMore();
    } else {
        connect(m_socket, &QTcpSocket::readyRead, this, &FtpTransfer::receiveAvailable);
        receiveAvailable();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            peerClosed();
    }
}

void FtpTransfer::abort()
{
    finish(false, QStringLiteral("transfer aborted"));
}

void FtpTransfer::sendMore()
{
    m_idle.start();
    while (!m_sourceDone && m_socket->bytesToWrite() < MaxQueuedBytes) {
        const QByteArray chunk = m_device->read(ChunkBytes);
        if (chunk.isEmpty()) {
            if (!m_device->atEnd())
                return finish(false, m_device->errorString());
            m_sourceDone = true;
            m_socket->disconnectFromHost(); // sends what is queued, then closes
            break;
        }
        m_socket->write(chunk);
    }
}

void FtpTransfer::receiveAvailable()
{
    m_idle.start();
    while (m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(ChunkBytes);
        if (m_device->write(chunk) != chunk.size())
            return finish(false, m_device->errorString());
    }
}

void FtpTransfer::peerClosed()
{
    if (m_direction == Direction::Send) {
        if (m_sourceDone && m_socket->bytesToWrite() == 0)
            return finish(true, {});
        return finish(false, QStringLiteral("client closed the data connection"));
    }
    receiveAvailable();
    if (m_done)
        return;
    auto* file = qobject_cast<QFileDevice*>(m_device.get());
    auto* saveFile = qobject_cast<QSaveFile*>(file);
    const bool stored = saveFile ? saveFile->commit() : !file || file->flush();
    if (!stored)
        return finish(false, m_device->errorString());
    if (!saveFile)
        m_device->close(); // commit() has closed a QSaveFile already
    finish(true, {});
}

void FtpTransfer::finish(bool ok, const QString& error)
{
    if (m_done)
        return;
    m_done = true;
    m_idle.stop();
    m_socket->disconnect(this);
    if (!ok)
        m_socket->abort();
    emit finished(ok, error);
}

} // namespace varnel::master
