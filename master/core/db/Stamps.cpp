#include "master/core/db/Stamps.h"

#include "common/Ident.h"
#include "common/TimeStamp.h"

namespace varnel::master::db {

QString makeIdent()
{
    return QString::fromStdString(newIdent());
}

QString currentStamp()
{
    return QString::fromStdString(timeStamp());
}

} // namespace varnel::master::db
