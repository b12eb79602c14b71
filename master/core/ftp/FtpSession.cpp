#include "master/core/ftp/FtpSession.h"

#include "master/core/ftp/FtpDataChannel.h"
#include "master/core/ftp/FtpLog.h"
#include "master/core/ftp/FtpTransfer.h"
#include "master/core/ftp/TFTPServer.h"

#include "common/AtomicFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace varnel::master {

namespace {

constexpr qsizetype MaxLineBytes = 8192;
constexpr qsizetype MaxQueuedLines = 64;
constexpr int QuitGraceMs = 2000;

// Telnet commands (IAC and the byte after it) that clients put before ABOR.
QByteArray withoutTelnetCommands(const QByteArray& line)
{
    QByteArray clean;
    clean.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (static_cast<unsigned char>(line[i]) == 0xFF)
            ++i;
        else
            clean += line[i];
    }
    return clean;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString ipv4Text(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

QHostAddress plainAddress(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

QString quoted(const QString& path)
{
    QString text = path;
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString nativePath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

const FtpSession::Command FtpSession::Commands[] = {
    {"USER", &FtpSession::user, Access::Anyone},     {"PASS", &FtpSession::pass, Access::Anyone},
    {"QUIT", &FtpSession::quit, Access::Anyone},     {"NOOP", &FtpSession::noop, Access::Anyone},
    {"SYST", &FtpSession::syst, Access::Anyone},     {"FEAT", &FtpSession::feat, Access::Anyone},
    {"OPTS", &FtpSession::opts, Access::Anyone},     {"ABOR", &FtpSession::abor, Access::Anyone},
    {"TYPE", &FtpSession::type, Access::SignedIn},   {"MODE", &FtpSession::mode, Access::SignedIn},
    {"STRU", &FtpSession::stru, Access::SignedIn},   {"PWD", &FtpSession::pwd, Access::SignedIn},
    {"XPWD", &FtpSession::pwd, Access::SignedIn},    {"CWD", &FtpSession::cwd, Access::SignedIn},
    {"XCWD", &FtpSession::cwd, Access::SignedIn},    {"CDUP", &FtpSession::cdup, Access::SignedIn},
    {"XCUP", &FtpSession::cdup, Access::SignedIn},   {"PORT", &FtpSession::port, Access::SignedIn},
    {"EPRT", &FtpSession::eprt, Access::SignedIn},   {"PASV", &FtpSession::pasv, Access::SignedIn},
    {"EPSV", &FtpSession::epsv, Access::SignedIn},   {"LIST", &FtpSession::list, Access::SignedIn},
    {"NLST", &FtpSession::nlst, Access::SignedIn},   {"RETR", &FtpSession::retr, Access::SignedIn},
    {"SIZE", &FtpSession::size, Access::SignedIn},   {"MDTM", &FtpSession::mdtm, Access::SignedIn},
    {"REST", &FtpSession::rest, Access::SignedIn},   {"XCRC", &FtpSession::xcrc, Access::SignedIn},
    {"STOR", &FtpSession::stor, Access::Writer},     {"APPE", &FtpSession::appe, Access::Writer},
    {"DELE", &FtpSession::dele, Access::Writer},     {"MKD", &FtpSession::mkd, Access::Writer},
    {"XMKD", &FtpSession::mkd, Access::Writer},      {"RMD", &FtpSession::rmd, Access::Writer},
    {"XRMD", &FtpSession::rmd, Access::Writer},      {"RNFR", &FtpSession::rnfr, Access::Writer},
    {"RNTO", &FtpSession::rnto, Access::Writer},
};

FtpSession::FtpSession(QTcpSocket* control, const FtpServerSettings& settings, FtpLog& log, QObject* parent)
    : QObject(parent), m_control(control), m_settings(settings), m_log(log),
      m_home(QFile::encodeName(settings.homeFolder).toStdString())
{
    m_control->setParent(this);
    // Replies are small single writes that the client waits for: without this, the "226" after a
    // transfer sits in Nagle's algorithm until the client's delayed ACK of the "150" comes.
    m_control->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_control, &QTcpSocket::readyRead, this, &FtpSession::readLines);
    connect(m_control, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    m_log.connected(ipv4Text(m_control->peerAddress()));
    reply(220, QStringLiteral("Indy FTP Server ready."));
}

void FtpSession::reply(int code, const QString& text)
{
    m_control->write(QByteArray::number(code) + ' ' + text.toUtf8() + "\r\n");
}

void FtpSession::readLines()
{
    m_input += m_control->readAll();
    qsizetype end;
    while ((end = m_input.indexOf('\n')) >= 0) {
        QByteArray line = withoutTelnetCommands(m_input.left(end));
        m_input.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_quitting)
            continue; // nothing after QUIT
        const bool abort = line.trimmed().toUpper() == "ABOR";
        if (m_busy && !abort) {
            if (m_queued.size() == MaxQueuedLines)
                return m_control->abort();
            m_queued.append(line);
        } else {
            runLine(line);
        }
    }
    if (m_input.size() > MaxLineBytes) {
        reply(500, QStringLiteral("Line too long."));
        m_control->disconnectFromHost();
    }
}

void FtpSession::runQueuedLines()
{
    while (!m_busy && !m_queued.isEmpty())
        runLine(m_queued.takeFirst());
}

void FtpSession::runLine(const QByteArray& line)
{
    const qsizetype blank = line.indexOf(' ');
    const QByteArray name = (blank < 0 ? line : line.left(blank)).toUpper();
    const QString argument = blank < 0 ? QString() : QString::fromUtf8(line.mid(blank + 1));

    const Command* command = nullptr;
    for (const Command& candidate : Commands) {
        if (name == candidate.name)
            command = &candidate;
    }
    if (!command)
        return reply(500, QStringLiteral("Syntax error, command unrecognized."));
    if (command->access != Access::Anyone && !m_signedIn)
        return reply(530, QStringLiteral("Please login with USER and PASS."));
    // Every pupil PC holds the account, so writing stays off unless the master allows it.
    if (command->access == Access::Writer && !m_settings.allowWrite)
        return reply(550, QStringLiteral("Permission denied."));
    if (command->handler != &FtpSession::rnto && command->handler != &FtpSession::rnfr)
        m_renameFrom.reset();
    (this->*command->handler)(argument);
}

std::optional<std::filesystem::path> FtpSession::map(const QString& argument, bool followLinks) const
{
    return TFTPServer::mapPath(m_current.toStdString(), argument.toStdString(), m_home,
                               followLinks ? TFTPServer::LinkHandling::Follow : TFTPServer::LinkHandling::Entry);
}

void FtpSession::user(const QString& argument)
{
    m_user = argument;
    m_signedIn = false;
    reply(331, QStringLiteral("User name okay, need password."));
}

void FtpSession::pass(const QString& argument)
{
    if (m_user.isNull())
        return reply(503, QStringLiteral("Login with USER first."));
    const QString peer = ipv4Text(m_control->peerAddress());
    m_log.signInAttempt(peer, m_user);
    // Read at each sign-in: a password the teacher changes works without a restart.
    const QString password = m_settings.currentPassword();
    const bool accepted = !m_settings.userName.isEmpty() && !password.isEmpty() && m_user == m_settings.userName
                          && argument == password;
    if (!accepted) {
        m_log.signInRefused(peer);
        return reply(530, QStringLiteral("Login not accepted."));
    }
    m_signedIn = true;
    m_current = QStringLiteral("/");
    m_log.signInAccepted(peer, m_user);
    reply(230, QStringLiteral("User logged in, proceed."));
}

void FtpSession::quit(const QString&)
{
    reply(221, QStringLiteral("Goodbye."));
    // The client closes first, so the closed connection's TIME_WAIT stays on the client's side:
    // held by the server, it would make the client's next connection from the same port wait
    // for a retransmitted SYN. A client that does not close is closed after a short while.
    m_quitting = true;
    QTimer::singleShot(QuitGraceMs, this, [this] { m_control->disconnectFromHost(); });
}

void FtpSession::noop(const QString&) { reply(200, QStringLiteral("NOOP command successful.")); }
void FtpSession::syst(const QString&) { reply(215, QStringLiteral("WIN32")); }

void FtpSession::feat(const QString&)
{
    m_control->write("211-Extensions supported:\r\n SIZE\r\n MDTM\r\n REST STREAM\r\n EPRT\r\n EPSV\r\n XCRC\r\n"
                     " UTF8\r\n211 End\r\n");
}

void FtpSession::opts(const QString& argument)
{
    if (argument.trimmed().compare(QStringLiteral("UTF8 ON"), Qt::CaseInsensitive) == 0)
        return reply(200, QStringLiteral("UTF8 is always on."));
    reply(501, QStringLiteral("Option not understood."));
}

void FtpSession::type(const QString& argument)
{
    const QString kind = argument.trimmed().toUpper();
    if (kind.startsWith(QLatin1Char('A')) || kind.startsWith(QLatin1Char('I')) || kind == QStringLiteral("L 8"))
        return reply(200, QStringLiteral("Type set to ") + kind.left(1) + QLatin1Char('.'));
    reply(504, QStringLiteral("Command not implemented for that parameter."));
}

void FtpSession::mode(const QString& argument)
{
    if (argument.trimmed().toUpper() == QStringLiteral("S"))
        return reply(200, QStringLiteral("Mode set to S."));
    reply(504, QStringLiteral("Command not implemented for that parameter."));
}

void FtpSession::stru(const QString& argument)
{
    if (argument.trimmed().toUpper() == QStringLiteral("F"))
        return reply(200, QStringLiteral("Structure set to F."));
    reply(504, QStringLiteral("Command not implemented for that parameter."));
}

void FtpSession::pwd(const QString&) { reply(257, quoted(m_current) + QStringLiteral(" is current directory.")); }

void FtpSession::cwd(const QString& argument)
{
    const auto next = TFTPServer::changeDir(m_current.toStdString(), argument.toStdString());
    std::error_code error;
    const auto folder = next ? TFTPServer::mapPath("/", *next, m_home) : std::nullopt;
    // A folder that does not exist is refused, not entered.
    if (!folder || !std::filesystem::is_directory(*folder, error))
        return reply(550, QStringLiteral("No such directory."));
    m_current = QString::fromStdString(*next);
    reply(250, QStringLiteral("CWD command successful."));
}

void FtpSession::cdup(const QString&) { cwd(QStringLiteral("../")); }

FtpDataChannel* FtpSession::newChannel()
{
    delete m_data;
    m_data = new FtpDataChannel(m_settings.dataTimeoutMs, this);
    return m_data;
}

void FtpSession::setActive(const QHostAddress& target, quint16 port)
{
    // The data connection goes only to the client itself, never to a third host.
    if (!sameHost(target, m_control->peerAddress()) || port == 0)
        return reply(501, QStringLiteral("Illegal PORT command."));
    newChannel()->setActiveTarget(plainAddress(m_control->localAddress()), m_settings.dataPort, target, port);
    reply(200, QStringLiteral("PORT command successful."));
}

void FtpSession::port(const QString& argument)
{
    const QStringList parts = argument.trimmed().split(QLatin1Char(','));
    bool ok = parts.size() == 6;
    quint32 numbers[6] = {};
    for (int i = 0; ok && i < 6; ++i) {
        numbers[i] = parts[i].toUInt(&ok);
        ok = ok && numbers[i] < 256;
    }
    if (!ok)
        return reply(501, QStringLiteral("Syntax error in parameters or arguments."));
    const QHostAddress target((numbers[0] << 24) | (numbers[1] << 16) | (numbers[2] << 8) | numbers[3]);
    setActive(target, static_cast<quint16>(numbers[4] << 8 | numbers[5]));
}

void FtpSession::eprt(const QString& argument)
{
    const QString text = argument.trimmed();
    const QStringList parts = text.isEmpty() ? QStringList() : text.mid(1).split(text.front());
    bool ok = parts.size() == 4 && (parts[0] == QStringLiteral("1") || parts[0] == QStringLiteral("2"));
    const QHostAddress target(ok ? parts[1] : QString());
    const quint16 port = ok ? parts[2].toUShort(&ok) : 0;
    if (!ok || target.isNull())
        return reply(501, QStringLiteral("Syntax error in parameters or arguments."));
    setActive(target, port);
}

void FtpSession::pasv(const QString&)
{
    const QHostAddress local = plainAddress(m_control->localAddress());
    if (local.protocol() != QAbstractSocket::IPv4Protocol)
        return reply(425, QStringLiteral("Use EPSV on IPv6 connections."));
    const quint16 port = newChannel()->listen(local, m_control->peerAddress());
    if (port == 0)
        return reply(425, QStringLiteral("Can't open passive connection."));
    const quint32 a = local.toIPv4Address();
    reply(227, QStringLiteral("Entering Passive Mode (%1,%2,%3,%4,%5,%6).")
                   .arg(a >> 24)
                   .arg((a >> 16) & 0xFF)
                   .arg((a >> 8) & 0xFF)
                   .arg(a & 0xFF)
                   .arg(port >> 8)
                   .arg(port & 0xFF));
}

void FtpSession::epsv(const QString& argument)
{
    if (argument.trimmed().compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0)
        return reply(200, QStringLiteral("EPSV ALL command successful."));
    const quint16 port = newChannel()->listen(plainAddress(m_control->localAddress()), m_control->peerAddress());
    if (port == 0)
        return reply(425, QStringLiteral("Can't open passive connection."));
    reply(229, QStringLiteral("Entering Extended Passive Mode (|||%1|)").arg(port));
}

void FtpSession::list(const QString& argument) { sendListing(argument, false); }
void FtpSession::nlst(const QString& argument) { sendListing(argument, true); }

void FtpSession::sendListing(const QString& argument, bool namesOnly)
{
    // Options such as "-la" that clients put in front of the path are not ours to honour.
    QString path = argument.trimmed();
    while (path.startsWith(QLatin1Char('-'))) {
        const qsizetype blank = path.indexOf(QLatin1Char(' '));
        path = blank < 0 ? QString() : path.mid(blank + 1).trimmed();
    }
    const auto target = map(path);
    std::error_code error;
    if (!target || !std::filesystem::exists(*target, error))
        return reply(550, QStringLiteral("File not found."));

    std::vector<FtpListingEntry> entries;
    if (std::filesystem::is_directory(*target, error))
        entries = TFTPServer::listFolder(*target, m_home);
    else if (auto entry = TFTPServer::entryFor(*target, target->filename().string()))
        entries.push_back(std::move(*entry));

    QByteArray text;
    const std::time_t now = std::time(nullptr);
    for (const FtpListingEntry& entry : entries) {
        if (namesOnly && (entry.name == "." || entry.name == ".."))
            continue;
        text += QByteArray::fromStdString(namesOnly ? entry.name : formatFtpListingLine(entry, now)) + "\r\n";
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(text);
    buffer->open(QIODevice::ReadOnly);
    transfer(false, std::move(buffer), QStringLiteral("file list"));
}

void FtpSession::retr(const QString& argument)
{
    const auto file = map(argument);
    if (!file || !isRegularFile(*file))
        return reply(550, QStringLiteral("File not found."));
    auto device = std::make_unique<QFile>(nativePath(*file));
    if (!device->open(QIODevice::ReadOnly) || (m_restart > 0 && !device->seek(m_restart))) {
        m_restart = 0;
        return reply(550, device->errorString());
    }
    m_restart = 0;
    transfer(false, std::move(device), argument);
}

void FtpSession::stor(const QString& argument) { store(argument, false); }
void FtpSession::appe(const QString& argument) { store(argument, true); }

void FtpSession::store(const QString& argument, bool append)
{
    const auto file = map(argument);
    std::error_code error;
    if (!file || std::filesystem::is_directory(*file, error) || m_restart != 0) {
        m_restart = 0;
        return reply(550, QStringLiteral("Cannot store this file."));
    }
    if (append && std::filesystem::exists(*file, error)) {
        // Appended to the regular file under that name only, never through a link put there
        // meanwhile (the folder may be a store others change).
        auto device = std::make_unique<QFile>();
        try {
            const int fd = openPlainFile(*file, O_WRONLY | O_APPEND);
            if (!device->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return reply(550, device->errorString());
            }
        } catch (const std::runtime_error& refused) {
            m_log.exception(QString::fromStdString(refused.what()));
            return reply(550, QStringLiteral("Cannot store this file."));
        }
        return transfer(true, std::move(device), argument);
    }
    // A new upload replaces the old file only once it has arrived whole.
    auto device = std::make_unique<QSaveFile>(nativePath(*file));
    if (!device->open(QIODevice::WriteOnly))
        return reply(550, device->errorString());
    transfer(true, std::move(device), argument);
}

void FtpSession::transfer(bool receive, std::unique_ptr<QIODevice> device, const QString& what)
{
    if (!m_data)
        return reply(425, QStringLiteral("Use PORT or PASV first."));
    FtpDataChannel* channel = m_data;
    m_busy = true;
    m_waitingForData = true;
    if (channel->isConnected())
        reply(125, QStringLiteral("Data connection already open; transfer starting."));
    else
        reply(150, QStringLiteral("Opening data connection for ") + what + QLatin1Char('.'));

    auto* device_ = device.release();
    device_->setParent(channel);
    connect(channel, &FtpDataChannel::opened, this, [this, channel, device_, receive] {
        m_waitingForData = false;
        device_->setParent(nullptr);
        m_transfer = new FtpTransfer(receive ? FtpTransfer::Direction::Receive : FtpTransfer::Direction::Send,
                                     channel->socket(), std::unique_ptr<QIODevice>(device_),
                                     m_settings.dataTimeoutMs, this);
        connect(m_transfer, &FtpTransfer::finished, this, &FtpSession::transferDone);
        m_transfer->start();
    });
    connect(channel, &FtpDataChannel::failed, this, [this](const QString& error) {
        m_log.exception(error);
        reply(425, QStringLiteral("Can't open data connection."));
        endTransfer();
    });
    channel->open();
}

void FtpSession::transferDone(bool ok, const QString& error)
{
    if (ok) {
        reply(226, QStringLiteral("Transfer complete."));
    } else {
        m_log.exception(error);
        reply(426, QStringLiteral("Connection closed; transfer aborted."));
    }
    endTransfer();
}

void FtpSession::endTransfer()
{
    m_waitingForData = false;
    if (m_transfer)
        m_transfer->deleteLater();
    m_transfer = nullptr;
    if (m_data)
        m_data->deleteLater();
    m_data = nullptr;
    m_busy = false;
    runQueuedLines();
}

void FtpSession::abor(const QString&)
{
    if (m_transfer) {
        m_transfer->abort();
    } else if (m_waitingForData) {
        reply(426, QStringLiteral("Connection closed; transfer aborted."));
        endTransfer();
    }
    reply(226, QStringLiteral("ABOR command successful."));
}

void FtpSession::size(const QString& argument)
{
    const auto file = map(argument);
    if (!file || !isRegularFile(*file))
        return reply(550, QStringLiteral("File not found."));
    std::error_code error;
    reply(213, QString::number(std::filesystem::file_size(*file, error)));
}

void FtpSession::mdtm(const QString& argument)
{
    const auto file = map(argument);
    struct stat info {};
    if (!file || ::stat(file->c_str(), &info) != 0)
        return reply(550, QStringLiteral("File not found."));
    reply(213, QDateTime::fromSecsSinceEpoch(info.st_mtime, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")));
}

void FtpSession::rest(const QString& argument)
{
    bool ok = false;
    const qint64 offset = argument.trimmed().toLongLong(&ok);
    if (!ok || offset < 0)
        return reply(501, QStringLiteral("Syntax error in parameters or arguments."));
    m_restart = offset;
    reply(350, QStringLiteral("Restarting at %1. Send STORE or RETRIEVE to initiate transfer.").arg(offset));
}

void FtpSession::dele(const QString& argument)
{
    const auto file = map(argument, false);
    if (!file)
        return reply(550, QStringLiteral("File not found."));
    if (::unlink(file->c_str()) != 0)
        return reply(550, errnoText());
    reply(250, QStringLiteral("DELE command successful."));
}

void FtpSession::mkd(const QString& argument)
{
    const auto folder = map(argument, false);
    if (!folder)
        return reply(550, QStringLiteral("Cannot create this directory."));
    if (::mkdir(folder->c_str(), 0755) != 0)
        return reply(550, errnoText());
    reply(257, quoted(QString::fromStdString(*TFTPServer::combine(m_current.toStdString(), argument.toStdString()))) +
                   QStringLiteral(" created."));
}

void FtpSession::rmd(const QString& argument)
{
    const auto folder = map(argument, false);
    if (!folder)
        return reply(550, QStringLiteral("Cannot remove this directory."));
    if (::rmdir(folder->c_str()) != 0)
        return reply(550, errnoText());
    reply(250, QStringLiteral("RMD command successful."));
}

void FtpSession::rnfr(const QString& argument)
{
    const auto from = map(argument, false);
    std::error_code error;
    if (!from || !std::filesystem::exists(std::filesystem::symlink_status(*from, error)))
        return reply(550, QStringLiteral("File not found."));
    m_renameFrom = from;
    reply(350, QStringLiteral("File exists, ready for destination name."));
}

void FtpSession::rnto(const QString& argument)
{
    const auto from = std::exchange(m_renameFrom, std::nullopt);
    if (!from)
        return reply(503, QStringLiteral("Bad sequence of commands."));
    const auto to = map(argument, false);
    std::error_code error;
    if (!to)
        return reply(550, QStringLiteral("Cannot rename to this name."));
    // Like a move on the master's own file system: an existing target is not replaced.
    if (std::filesystem::exists(std::filesystem::symlink_status(*to, error)))
        return reply(550, QString::fromLocal8Bit(std::strerror(EEXIST)));
    if (::rename(from->c_str(), to->c_str()) != 0)
        return reply(550, errnoText());
    reply(250, QStringLiteral("Rename successful."));
}

void FtpSession::xcrc(const QString& argument)
{
    const auto file = map(argument);
    if (!file || !isRegularFile(*file))
        return reply(500, QStringLiteral("file error"));
    // Reading a large file takes a while: done on a worker thread, the answer comes back here.
    m_busy = true;
    QPointer<FtpSession> self(this);
    QThreadPool::globalInstance()->start([self, file = *file] {
        const auto crc = TFTPServer::fileCrc(file);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, crc] {
                if (!self)
                    return;
                if (crc)
                    self->reply(213, QString::fromStdString(*crc));
                else
                    self->reply(500, QStringLiteral("file error"));
                self->m_busy = false;
                self->runQueuedLines();
            },
            Qt::QueuedConnection);
    });
}

} // namespace varnel::master
