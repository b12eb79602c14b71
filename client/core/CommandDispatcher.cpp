#include "client/core/CommandDispatcher.h"

#include "client/core/WorkQueue.h"
#include "common/BlockParser.h"
#include "common/CommandLine.h"

#include <algorithm>
#include <stdexcept>

namespace varnel::client {

bool CommandConnection::sendBlock(std::string_view payload) const
{
    if (!isOpen())
        return false;
    const std::string wire = encodeBlock(payload);
    return socket_->write(wire.data(), static_cast<qint64>(wire.size())) == static_cast<qint64>(wire.size());
}

std::string CommandRequest::afterFirstComma() const
{
    const std::size_t comma = line.find(',');
    return comma == std::string::npos ? std::string() : line.substr(comma + 1);
}

CommandDispatcher::CommandDispatcher(WorkQueue& queue)
    : queue_(queue)
{
}

void CommandDispatcher::registerHandler(std::string_view keyword, Handler handler)
{
    if (std::find(Keywords.begin(), Keywords.end(), keyword) == Keywords.end())
        throw std::invalid_argument("Unknown command keyword: " + std::string(keyword));
    handlers_[std::string(keyword)] = std::move(handler);
}

bool CommandDispatcher::hasHandler(std::string_view keyword) const
{
    return handlers_.find(keyword) != handlers_.end();
}

bool CommandDispatcher::dispatch(std::string_view line, const CommandConnection& connection) const
{
    CommandRequest request{std::string(line), CommandLine::split(line), connection};
    if (request.fields.empty())
        return false;
    const auto found = handlers_.find(request.fields.front());
    if (found == handlers_.end())
        return false;
    queue_.post([handler = found->second, request = std::move(request)] { handler(request); });
    return true;
}

} // namespace varnel::client
