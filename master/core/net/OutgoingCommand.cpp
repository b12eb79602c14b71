#include "master/core/net/OutgoingCommand.h"

#include "common/ByteOrder.h"

#include <cstring>
#include <limits>
#include <memory>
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
    auto framed = std::make_shared<std::string>(FrameSize, '\0');
    framed->append(payload);
    frame(*framed);
    return sharedBlock(host, port, std::move(framed));
}

OutgoingCommand OutgoingCommand::sharedBlock(const QString& host, quint16 port, std::shared_ptr<const std::string> framed)
{
    OutgoingCommand command;
    command.host = host;
    command.port = port;
    // The command's bytes point into the shared buffer, which the command keeps alive.
    command.bytes = QByteArray::fromRawData(framed->data(), static_cast<qsizetype>(framed->size()));
    command.sharedBytes = std::move(framed);
    return command;
}

void OutgoingCommand::frame(std::string& block)
{
    if (block.size() < FrameSize)
        throw std::invalid_argument("a block without room for its frame");
    const std::size_t payload = block.size() - FrameSize;
    if (payload > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("a block holds at most 2 GiB");
    std::string count;
    appendBigEndian32(count, static_cast<std::int32_t>(payload));
    std::memcpy(block.data(), count.data(), FrameSize);
}

OutgoingCommand& OutgoingCommand::expectReplyInto(std::shared_ptr<ReplyFile> file, MinimumRate rate, std::size_t cap)
{
    expectReply(DefaultReplyTimeoutMs, cap);
    replyFile = std::move(file);
    replyRate = rate;
    lane = Lane::Transfer;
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
