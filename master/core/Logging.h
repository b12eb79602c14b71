#pragma once
// The master core's logging category ("varnel.master"), and `guarded`, which runs one step whose
// failure must not stop the caller (a worker telling the windows, a slot reacting to a signal):
// the failure is logged with what was being done, and the caller goes on.
#include <QLoggingCategory>

#include <exception>

namespace varnel::master {

Q_DECLARE_LOGGING_CATEGORY(masterLog)

template <typename Call>
void guarded(const char* what, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        qCWarning(masterLog) << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(masterLog) << what << "failed";
    }
}

} // namespace varnel::master
