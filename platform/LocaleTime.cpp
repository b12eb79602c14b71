#include "platform/LocaleTime.h"

#include <QLocale>

namespace varnel {

QString localDateTimeText(const QDateTime& when)
{
    const QDateTime local = when.toLocalTime();
    return QLocale::system().toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           local.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace varnel
