#include "master/core/net/OutgoingCommand.h"

#include "common/ByteOrder.h"

#include <cstring>
#include <limits>
#include <stdexcept>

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
    return sharedBlock(host, port, framedBlock(payload));
}

OutgoingCommand OutgoingCommand::sharedBlock(const QString& host, quint16 port, const QByteArray& framed)
{
    OutgoingCommand command;
    command.host = host;
    command.port = port;
    command.bytes = framed;
    return command;
}

QByteArray OutgoingCommand::framedBlock(std::string_view payload)
{
    if (payload.size() > std::size_t(std::numeric_limits<std::int32_t>::max()) - 4)
        throw std::length_error("a block holds at most 2 GiB");
    std::string count;
    appendBigEndian32(count, static_cast<std::int32_t>(payload.size()));
    QByteArray wire(static_cast<qsizetype>(payload.size() + count.size()), Qt::Uninitialized);
    std::memcpy(wire.data(), count.data(), count.size());
    if (!payload.empty())
        std::memcpy(wire.data() + count.size(), payload.data(), payload.size());
    return wire;
}

OutgoingCommand& OutgoingCommand::expectSteadyReply(int idleTimeoutMs, std::size_t cap)
{
    expectReply(idleTimeoutMs, cap);
    replyTimeoutIsIdle = true;
    return *this;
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
