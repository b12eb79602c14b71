#pragma once
// Guards for what cannot happen. VARNEL_CHECK(condition, action) logs the condition with its file
// and line (the platform's category) when it is false and then runs `action` (a return, a
// continue, a fallback value), so a broken promise is seen in the log instead of being skipped
// in silence. Every program uses the same macro.
#include "platform/Logging.h"

namespace varnel {

// Writes the log line of a failed check.
void checkFailed(const char* condition, const char* file, int line);

} // namespace varnel

#define VARNEL_CHECK(condition, action)                                                                                \
    if (Q_LIKELY(condition)) {                                                                                         \
    } else {                                                                                                           \
        ::varnel::checkFailed(#condition, __FILE__, __LINE__);                                                         \
        action;                                                                                                        \
    }                                                                                                                  \
    do {                                                                                                               \
    } while (0)
