#include "client/core/TProcList.h"

#include "platform/ProcessTable.h"

namespace varnel::client {

void TProcList::Refresh()
{
    paths_.clear();
    if (!sessionUser_)
        return;
    for (auto& process : processesOfUser(*sessionUser_))
        paths_.push_back(std::move(process.executable));
}

pid_t TProcList::FindProcessId(const std::string& path) const
{
    if (path.empty() || !sessionUser_)
        return 0;
    for (const auto& process : processesOfUser(*sessionUser_))
        if (process.executable == path)
            return process.pid;
    return 0;
}

} // namespace varnel::client
