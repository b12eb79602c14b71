#pragma once
// The logging category of the master's windows ("varnel.master.ui").
#include <QLoggingCategory>

namespace varnel::master {

Q_DECLARE_LOGGING_CATEGORY(uiLog)

} // namespace varnel::master
