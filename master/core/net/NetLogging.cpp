#include "master/core/net/NetLogging.h"

namespace varnel::master::net {

Q_LOGGING_CATEGORY(netLog, "varnel.master.net")

} // namespace varnel::master::net
