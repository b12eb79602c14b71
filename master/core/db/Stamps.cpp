#include "master/core/db/Stamps.h"

#include <QDateTime>
#include <QUuid>

namespace varnel::db {

QString makeIdent()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString currentStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace varnel::db
