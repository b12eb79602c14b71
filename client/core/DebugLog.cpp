#include "client/core/DebugLog.h"

#include "client/core/TMainObject.h"
#include "common/AtomicFile.h"
#include "platform/LocaleTime.h"

namespace varnel::client {

DebugLog::DebugLog(const TMainObject& settings, Clock clock)
    : settings_(settings)
    , clock_(std::move(clock))
{
}

void DebugLog::append(const QString& text) const
{
    if (!settings_.ISDEBUG)
        return;
    const std::filesystem::path path(settings_.debugLogPath().toStdString());
    std::string content;
    try {
        content = readWholeFile(path);
    } catch (const std::exception&) {
        // A missing or unreadable log counts as empty.
    }
    if (!content.empty() && content.back() != '\n')
        content += "\r\n";
    content += (localDateTimeText(clock_()) + " - " + text).toStdString() + "\r\n";
    try {
        writeFileAtomically(path, content);
    } catch (const std::exception&) {
    }
}

} // namespace varnel::client
