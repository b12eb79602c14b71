#pragma once
// "execerror.txt" in the program folder: connection errors with date and time, written only while
// the debug switch `ISDEBUG` is on.
#include <QDateTime>
#include <QString>

#include <functional>

namespace varnel::client {

class TMainObject;

class DebugLog {
public:
    using Clock = std::function<QDateTime()>;

    explicit DebugLog(const TMainObject& settings, Clock clock = &QDateTime::currentDateTime);

    // Appends "<date and time> - <text>" when `ISDEBUG` is on. The whole file is read, the line
    // added and the file written back through a temporary file; a failure is ignored.
    void append(const QString& text) const;

private:
    const TMainObject& settings_;
    Clock clock_;
};

} // namespace varnel::client
