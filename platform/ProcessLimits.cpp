#include "platform/ProcessLimits.h"

#include "platform/PupilSession.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

std::uint64_t raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

void keepNewFilesToOwner()
{
    // What the programs this one starts for its user make keeps the user's usual mask.
    PupilSession::rememberUmask();
    ::umask(066);
}

void keepNewFilesToGroup()
{
    // What the programs this one starts for its user make keeps the user's usual mask.
    PupilSession::rememberUmask();
    ::umask(007);
}

} // namespace varnel
