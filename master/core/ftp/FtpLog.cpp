#include "master/core/ftp/FtpLog.h"

#include "common/AtomicFile.h"
#include "platform/LocaleTime.h"

#include <QLoggingCategory>

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace varnel::master {

namespace {
Q_LOGGING_CATEGORY(ftpLog, "varnel.master.ftp")
// Addresses remembered at most; beyond this the ones that are not quiet are forgotten.
constexpr qsizetype MaxAddresses = 4096;
} // namespace

FtpLog::FtpLog(const QString& file) : FtpLog(file, Limits{}) {}

FtpLog::FtpLog(const QString& file, Limits limits) : m_limits(limits), m_fileName(file)
{
    m_summaries.setInterval(m_limits.summaryInterval);
    QObject::connect(&m_summaries, &QTimer::timeout, [this] { writeSummaries(); });
}

FtpLog::~FtpLog()
{
    writeSummaries();
}

void FtpLog::begin()
{
    if (!m_stopped && !open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    add(QStringLiteral("start: ") + localDateTimeText());
    add(QString(45, QLatin1Char('-')));
}

void FtpLog::add(const QString& line)
{
    if (line.size() <= m_limits.lineChars) {
        write(line);
        return;
    }
    const QString tail = QStringLiteral(" ... (%1 characters)").arg(line.size());
    write(line.left(m_limits.lineChars - tail.size()) + tail);
}

void FtpLog::connected(const QString& address)
{
    if (!leftOut(address))
        status(QStringLiteral("Connect  ") + address);
}

void FtpLog::signInAttempt(const QString& address, const QString& user)
{
    if (!leftOut(address))
        status(QStringLiteral("want to login ") + user);
}

void FtpLog::signInAccepted(const QString& address, const QString& user)
{
    const Quiet state = m_addresses.take(address);
    if (state.unlogged > 0)
        status(QStringLiteral("%1: %2 lines of failed logins not logged").arg(address).arg(state.unlogged));
    status(QStringLiteral("login ") + user + QStringLiteral(" accepted"));
}

void FtpLog::signInRefused(const QString& address)
{
    if (m_addresses.size() >= MaxAddresses && !m_addresses.contains(address)) {
        for (auto it = m_addresses.begin(); it != m_addresses.end();)
            it = it->quiet ? std::next(it) : m_addresses.erase(it);
    }
    Quiet& state = m_addresses[address];
    ++state.failures;
    if (state.quiet || state.failures < m_limits.failuresBeforeQuiet)
        return;
    state.quiet = true;
    status(QStringLiteral("%1: %2 failed logins; its further lines are counted once a minute")
               .arg(address)
               .arg(state.failures));
    if (!m_summaries.isActive())
        m_summaries.start();
}

bool FtpLog::leftOut(const QString& address)
{
    const auto found = m_addresses.find(address);
    if (found == m_addresses.end() || !found->quiet)
        return false;
    ++found->unlogged;
    return true;
}

void FtpLog::writeSummaries()
{
    for (auto it = m_addresses.begin(); it != m_addresses.end(); ++it) {
        if (it->unlogged == 0)
            continue;
        status(QStringLiteral("%1: %2 lines of failed logins not logged").arg(it.key()).arg(it->unlogged));
        it->unlogged = 0;
    }
}

void FtpLog::write(const QString& line)
{
    if (m_stopped)
        return;
    if (!m_file.isOpen() && !open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (m_file.size() > 0 && m_file.size() + bytes.size() > m_limits.fileBytes) {
        // The old lines move to the one older file, and this run's log goes on in a fresh one.
        m_file.close();
        QFile::remove(rotatedFileName());
        if (!QFile::rename(m_fileName, rotatedFileName()) || !open(QIODevice::WriteOnly | QIODevice::Truncate))
            return stop(QStringLiteral("cannot rotate: ") + m_file.errorString());
    }
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        stop(m_file.errorString());
}

bool FtpLog::open(QIODevice::OpenMode mode)
{
    if (m_file.isOpen())
        m_file.close();
    // The store's other members may put a link or a FIFO under the log's name: it is refused,
    // never followed (into another teacher's files) or waited on.
    int fd = -1;
    try {
        fd = openPlainFile(QFile::encodeName(m_fileName).toStdString(),
                           O_WRONLY | O_CREAT | (mode & QIODevice::Append ? O_APPEND : O_TRUNC));
    } catch (const std::runtime_error& error) {
        stop(QString::fromStdString(error.what()));
        return false;
    }
    if (m_file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    stop(m_file.errorString());
    return false;
}

void FtpLog::stop(const QString& reason)
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_file.close();
    m_summaries.stop();
    qCWarning(ftpLog) << "the FTP log" << m_fileName << "is stopped:" << reason;
}

} // namespace varnel::master
