#pragma once
// The logging category of the agent's core library ("varnel.client"). What a teacher or an
// administrator must see goes to the debug log "execerror.txt" as well; this category takes
// every failure that the agent survives.
#include <QLoggingCategory>

namespace varnel::client {

Q_DECLARE_LOGGING_CATEGORY(clientLog)

} // namespace varnel::client
