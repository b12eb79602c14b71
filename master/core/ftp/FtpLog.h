#pragma once
// The master's FTP log "FTPLog.txt": each line is appended to the file as it happens and nothing is
// kept in memory, so a long run, or a PC that tries sign-ins without end, costs no memory.
// Lines are cut to a length limit (a user name may be 8 KB long); an address whose sign-ins keep
// failing goes quiet after a few, and its further lines are counted and written as one summary
// line a minute; the file is renamed to "FTPLog.txt.1" when it reaches its size limit and begun
// afresh. A write that fails (a full disk), or a link or anything but a regular file under the
// log's name, stops the logging with one warning; the server goes on.
#include <QFile>
#include <QHash>
#include <QString>
#include <QTimer>

#include <chrono>

namespace varnel::master {

class FtpLog {
public:
    struct Limits {
        qsizetype lineChars = 512;
        qint64 fileBytes = 4 * 1024 * 1024;
        int failuresBeforeQuiet = 5;
        std::chrono::milliseconds summaryInterval{60000};
    };

    explicit FtpLog(const QString& file);
    FtpLog(const QString& file, Limits limits);
    ~FtpLog();
    FtpLog(const FtpLog&) = delete;
    FtpLog& operator=(const FtpLog&) = delete;

    // Replaces the file of the last run with the two opening lines: "start: " with the date and
    // time, then 45 "-".
    void begin();
    void status(const QString& text) { add(QStringLiteral("STATUS : ") + text); }
    void exception(const QString& text) { add(QStringLiteral("EXCEPTION : ") + text); }
    void add(const QString& line);

    // The events of one sign-in, by the peer's address (its lines are left out while it is quiet).
    void connected(const QString& address);
    void signInAttempt(const QString& address, const QString& user);
    void signInAccepted(const QString& address, const QString& user);
    void signInRefused(const QString& address);

    QString fileName() const { return m_fileName; }
    QString rotatedFileName() const { return m_fileName + QStringLiteral(".1"); }
    bool isStopped() const { return m_stopped; }

private:
    struct Quiet {
        int failures = 0;
        qint64 unlogged = 0; // lines left out since the last summary
        bool quiet = false;
    };

    // True when the address's lines are left out (and counts this one).
    bool leftOut(const QString& address);
    void writeSummaries();
    void write(const QString& line);
    bool open(QIODevice::OpenMode mode);
    void stop(const QString& reason);

    Limits m_limits;
    QString m_fileName;
    QFile m_file; // opened on a descriptor of the regular file under m_fileName
    bool m_stopped = false;
    QHash<QString, Quiet> m_addresses;
    QTimer m_summaries;
};

} // namespace varnel::master
