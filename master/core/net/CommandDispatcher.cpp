#include "master/core/net/CommandDispatcher.h"

namespace varnel::master::net {

void CommandDispatcher::add(std::string keyword, Handler handler)
{
    entries.push_back({std::move(keyword), std::move(handler)});
}

bool CommandDispatcher::dispatch(const CommandRequest& request) const
{
    if (request.fields.empty())
        return false;
    for (const Entry& entry : entries) {
        if (request.fields.front() == entry.keyword) {
            entry.handler(request);
            return true;
        }
    }
    return false;
}

} // namespace varnel::master::net
