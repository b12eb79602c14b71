#pragma once
// The logging category of the platform library ("varnel.platform").
#include <QLoggingCategory>

namespace varnel {

Q_DECLARE_LOGGING_CATEGORY(platformLog)

} // namespace varnel
