#include "master/core/Logging.h"

namespace varnel::master {

Q_LOGGING_CATEGORY(masterLog, "varnel.master")

} // namespace varnel::master
