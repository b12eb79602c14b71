#include "master/core/net/OutgoingCommand.h"

namespace varnel::master::net {

OutgoingCommand OutgoingCommand::line(const QString& host, quint16 port, std::string_view text)
{
    OutgoingCommand command;
    command.host = host;
    command.port = port;
    command.bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size())) + "\r\n";
    return command;
}

OutgoingCommand OutgoingCommand::block(const QString& host, quint16 port, std::string_view payload)
{
    OutgoingCommand command;
    command.host = host;
    command.port = port;
    const std::string wire = encodeBlock(payload);
    command.bytes = QByteArray(wire.data(), static_cast<qsizetype>(wire.size()));
    return command;
}

OutgoingCommand& OutgoingCommand::expectReply(int timeoutMs, std::size_t cap)
{
    readReply = true;
    replyTimeoutMs = timeoutMs;
    replyCap = cap;
    return *this;
}

OutgoingCommand& OutgoingCommand::withConnectTimeout(int timeoutMs)
{
    connectTimeoutMs = timeoutMs;
    return *this;
}

} // namespace varnel::master::net
