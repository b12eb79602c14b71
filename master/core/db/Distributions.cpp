#include "master/core/db/Distributions.h"

#include <QSqlQuery>

namespace varnel::master::db {

// --- The distribution dialog.

// --- The lesson view.

// --- The results tools.

} // namespace varnel::master::db
