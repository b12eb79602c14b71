#pragma once
// The logging category of the master's network library ("varnel.master.net").
#include <QLoggingCategory>

namespace varnel::master::net {

Q_DECLARE_LOGGING_CATEGORY(netLog)

} // namespace varnel::master::net
