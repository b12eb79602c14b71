#pragma once
// Dates and times for people: the user's locale, as log files show them.
#include <QDateTime>
#include <QString>

namespace varnel {

// The locale's short date and the time with seconds, e.g. "17.12.26 03:20:49" in German.
QString localDateTimeText(const QDateTime& when = QDateTime::currentDateTime());

} // namespace varnel
