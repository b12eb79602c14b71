#include "master/core/net/CommandRequest.h"

#include "common/CommandLine.h"
#include "common/TreeListStream.h"

namespace varnel::master::net {

CommandRequest CommandRequest::fromLine(CommandConnection* connection, const QString& peerAddress, std::string line)
{
    CommandRequest request;
    request.connection = connection;
    request.peerAddress = peerAddress;
    request.fields = CommandLine::split(line);
    request.line = std::move(line);
    return request;
}

const std::string& CommandRequest::field(std::size_t index) const
{
    static const std::string missing;
    return index < fields.size() ? fields[index] : missing;
}

bool CommandRequest::sendReply(const TreeList& reply) const
{
    return connection && connection->sendBlock(TreeListStream::write(reply));
}

} // namespace varnel::master::net
