#include "master/core/ftp/FtpLog.h"

#include "platform/LocaleTime.h"

#include <QFile>

namespace varnel::master {

FtpLog::FtpLog(const QString& file) : m_log(QFile::encodeName(file).toStdString()) {}

void FtpLog::begin()
{
    add(QStringLiteral("start: ") + localDateTimeText());
    add(QString(45, QLatin1Char('-')));
}

void FtpLog::add(const QString& line)
{
    m_log.add(line.toStdString());
}

} // namespace varnel::master
