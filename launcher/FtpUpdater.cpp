#include "launcher/FtpUpdater.h"

#include "common/ClientFiles.h"
#include "common/FormatError.h"
#include "platform/FileNameResolver.h"
#include "platform/LocaleTime.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace varnel::launcher {

namespace {

// A listing longer than this is not a listing of the update folder.
constexpr qsizetype MaxListingBytes = 1 << 20;

QDateTime listingTime(const FtpListingEntry& entry)
{
    return QDateTime(QDate(entry.year, entry.month, entry.day), QTime(entry.hour, entry.minute), Qt::UTC);
}

// A name for the log: its characters below the blank (line breaks above all) shown as "?".
QString printable(std::string_view name)
{
    QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return text;
}

// The local file's time, or the zero date of the original program's date values.
QDateTime fileDate(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

} // namespace

struct CurlCallbacks {
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* updater = static_cast<FtpUpdater*>(self);
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return 0;
        for (QByteArray line : QByteArray(data, static_cast<qsizetype>(size)).split('\n')) {
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            if (type == CURLINFO_HEADER_IN)
                updater->serverReply(line);
            else
                updater->clientCommand(line); // never logged: it holds the password once
        }
        return 0;
    }

    static size_t write(char* data, size_t size, size_t count, void* self)
    {
        auto* updater = static_cast<FtpUpdater*>(self);
        const size_t bytes = size * count;
        if (updater->m_textSink) {
            if (updater->m_textSink->size() + static_cast<qsizetype>(bytes) > MaxListingBytes)
                return 0;
            updater->m_textSink->append(data, static_cast<qsizetype>(bytes));
            return bytes;
        }
        for (size_t done = 0; done < bytes;) {
            const ssize_t written = ::write(updater->m_fileSink, data + done, bytes - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return 0;
            done += static_cast<size_t>(written);
        }
        return bytes;
    }
};

FtpUpdater::FtpUpdater(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

FtpUpdater::~FtpUpdater()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

void FtpUpdater::serverReply(const QByteArray& line)
{
    if (line.startsWith("220 "))
        status(QStringLiteral("Connected."));
    else if (line.startsWith("230 ") && !m_signedIn) {
        m_signedIn = true;
        emit logLine(QStringLiteral("Status Message: contact established"));
    } else if (line.startsWith("250 ") && m_lastCommand == "CWD" && !m_connected)
        emit logLine(QStringLiteral("Status Message: change directory succeded"));
    else if (line.startsWith("226 ") && m_lastCommand == "LIST")
        emit logLine(QStringLiteral("Status Message: directory reading succeded"));
}

void FtpUpdater::clientCommand(const QByteArray& line)
{
    m_lastCommand = line.split(' ').front().toUpper();
    if (m_connected)
        return;
    if (m_lastCommand == "CWD")
        emit logLine(QStringLiteral("Status Message: want to change directory"));
    else if (m_lastCommand == "LIST")
        emit logLine(QStringLiteral("Status Message: want to read directory"));
}

bool FtpUpdater::perform(const QByteArray& path, bool text, QString* error)
{
    curl_easy_setopt(m_curl, CURLOPT_URL, (m_baseUrl + path).constData());
    curl_easy_setopt(m_curl, CURLOPT_TRANSFERTEXT, text ? 1L : 0L);
    const CURLcode code = curl_easy_perform(m_curl);
    if (code == CURLE_OK)
        return true;
    // The result's own text. libcurl's error buffer keeps the first message of a transfer, also
    // one of a step it recovered from (an address it could not use for the data connection), and
    // would name that instead of what went wrong.
    *error = QString::fromUtf8(curl_easy_strerror(code));
    return false;
}

void FtpUpdater::connectAndList(const Account& account)
{
    m_listing.clear();
    m_signedIn = m_connected = m_listed = false;
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = curl_easy_init();

    CURLU* url = curl_url();
    curl_url_set(url, CURLUPART_SCHEME, "ftp", 0);
    const bool hostOk = curl_url_set(url, CURLUPART_HOST, account.host.toUtf8().constData(), 0) == CURLUE_OK;
    curl_url_set(url, CURLUPART_PORT, QByteArray::number(account.port).constData(), 0);
    char* text = nullptr;
    if (hostOk && curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        m_baseUrl = QByteArray(text);
        while (m_baseUrl.endsWith('/'))
            m_baseUrl.chop(1);
    }
    curl_free(text);
    curl_url_cleanup(url);

    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, account.user.toUtf8().constData());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, account.password.toUtf8().constData());
    curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-"); // active data connections, as the launcher always used
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeoutMs));
    curl_easy_setopt(m_curl, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(m_timeoutMs));
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((m_timeoutMs + 999) / 1000));
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((m_timeoutMs + 999) / 1000));
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &CurlCallbacks::debug);
    curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CurlCallbacks::write);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);

    status(QStringLiteral("Resolving hostname %1.").arg(account.host));
    status(QStringLiteral("Connecting to %1.").arg(account.host));
    QByteArray listing;
    QString error = QStringLiteral("bad host name");
    m_textSink = &listing;
    const bool listed = !m_baseUrl.isEmpty() && perform("/%2F/", true, &error);
    m_textSink = nullptr;
    if (!m_signedIn) {
        emit logLine(QStringLiteral("Exception try connect : %1 on Port %2 at address %3")
                         .arg(error)
                         .arg(account.port)
                         .arg(account.host));
        emit connectDone(false);
        return;
    }
    m_connected = true;
    try {
        if (!listed)
            throw FormatError(error.toStdString());
        m_listed = true;
        m_listing = parseFtpListing(listing.toStdString(), std::time(nullptr), [this](std::string_view line, const std::string& reason) {
            emit logLine(QStringLiteral("Download File skipped, listing line not understood (%1): %2")
                             .arg(QString::fromStdString(reason), printable(line)));
        });
        emit logLine(QStringLiteral("Status Message: change and read directory succeded"));
    } catch (const std::exception& failure) {
        m_listing.clear();
        m_listed = false;
        emit logLine(QStringLiteral("Download exception : ") + QString::fromUtf8(failure.what()));
    }
    emit connectDone(true);
}

void FtpUpdater::downloadAll(const QString& dataFolder)
{
    emit logLine(QStringLiteral("Status Message: start do download"));
    bool whole = m_connected && m_listed;
    QStringList names;
    if (m_connected) {
        emit logLine(QStringLiteral("Status Message: start do download - connected = true"));
        for (const FtpListingEntry& entry : m_listing) {
            if (entry.kind != FtpListingEntry::Kind::File && entry.kind != FtpListingEntry::Kind::Link)
                continue;
            const QString name = printable(entry.name);
            names << name;
            if (!isPlainFileName(entry.name)) {
                emit logLine(QStringLiteral("Download File skipped, not a plain file name: ") + name);
                continue;
            }
            if (entry.name.size() + PartSuffix.size() > NAME_MAX) {
                emit logLine(QStringLiteral("Download File skipped, name too long for this PC: ") + name);
                continue;
            }
            if (ClientFiles::isProtected(entry.name)) {
                emit logLine(QStringLiteral("Download File skipped, protected file: ") + name);
                continue;
            }
            emit logLine(QStringLiteral("Download New File Name: ") + name);
            emit logLine(QStringLiteral("Download New File Date: ") + localDateTimeText(listingTime(entry)));
            emit logLine(QStringLiteral("Download Exist File Date: ") + localDateTimeText(fileDate(dataFolder + name)));
            emit logLine(QStringLiteral("Download New File: executing"));
            QString error;
            const Fetched fetched = fetch(entry, dataFolder, &error);
            if (fetched == Fetched::NotStored) {
                emit logLine(QStringLiteral("Download File skipped, cannot be stored: ") + error);
                continue;
            }
            if (fetched == Fetched::Failed) {
                emit logLine(QStringLiteral("Download File exception: ") + error);
                whole = false;
                break;
            }
        }
    }
    emit downloadDone(whole, names);
}

FtpUpdater::Fetched FtpUpdater::fetch(const FtpListingEntry& entry, const QString& dataFolder, QString* error)
{
    const std::filesystem::path folder = QFile::encodeName(dataFolder).toStdString();
    const std::filesystem::path target = resolveFileName(folder, entry.name);
    const std::filesystem::path part = folder / (entry.name + std::string(PartSuffix));

    // The new bytes go to "<name>.part", never through a link, and replace the old file only
    // when they arrived whole.
    ::unlink(part.c_str());
    m_fileSink = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fileSink < 0) {
        *error = printable(part.string()) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return Fetched::NotStored;
    }
    char* escaped = curl_easy_escape(m_curl, entry.name.c_str(), static_cast<int>(entry.name.size()));
    bool ok = perform(QByteArray("/%2F/") + escaped, false, error);
    curl_free(escaped);
    if (ok && ::fsync(m_fileSink) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    ::close(m_fileSink);
    m_fileSink = -1;
    if (ok && ::rename(part.c_str(), target.c_str()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (!ok)
        ::unlink(part.c_str());
    return ok ? Fetched::Whole : Fetched::Failed;
}

void FtpUpdater::disconnectFtp()
{
    if (m_curl) {
        status(QStringLiteral("Disconnecting."));
        curl_easy_cleanup(m_curl); // signs off with QUIT
        m_curl = nullptr;
        status(QStringLiteral("Disconnected."));
    }
    m_connected = false;
    emit disconnected();
}

} // namespace varnel::launcher
