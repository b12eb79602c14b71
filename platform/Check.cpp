#include "platform/Check.h"

namespace varnel {

Q_LOGGING_CATEGORY(platformLog, "varnel.platform")

void checkFailed(const char* condition, const char* file, int line)
{
    qCWarning(platformLog, "%s:%d: \"%s\" does not hold", file, line, condition);
}

} // namespace varnel
