#include "client/core/TProcList.h"

#include "platform/ProcessTable.h"

namespace varnel::client {

void TProcList::Refresh()
{
    paths_.clear();
    for (auto& process : runningProcesses())
        paths_.push_back(std::move(process.executable));
}

pid_t TProcList::FindProcessId(const std::string& path)
{
    if (path.empty())
        return 0;
    for (const auto& process : runningProcesses())
        if (process.executable == path)
            return process.pid;
    return 0;
}

} // namespace varnel::client
