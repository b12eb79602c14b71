#include "client/core/ClientLogging.h"

namespace varnel::client {

Q_LOGGING_CATEGORY(clientLog, "varnel.client")

} // namespace varnel::client
