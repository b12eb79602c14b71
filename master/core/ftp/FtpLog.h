#pragma once
// The master's FTP log "FTPLog.txt": kept for the whole run, every line mirrored to the file.
#include "common/TextLog.h"

#include <QString>

namespace varnel::master {

class FtpLog {
public:
    explicit FtpLog(const QString& file);

    // The two opening lines: "start: " with the date and time, then 45 "-".
    void begin();
    void status(const QString& text) { add(QStringLiteral("STATUS : ") + text); }
    void exception(const QString& text) { add(QStringLiteral("EXCEPTION : ") + text); }
    void add(const QString& line);

    const TextLog& lines() const { return m_log; }

private:
    TextLog m_log;
};

} // namespace varnel::master
