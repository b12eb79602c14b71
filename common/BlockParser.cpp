#include "common/BlockParser.h"

#include "common/ByteOrder.h"
#include "common/FormatError.h"

#include <limits>

namespace varnel {

std::string encodeBlock(std::string_view payload)
{
    if (payload.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw FormatError("Block too large to send: " + std::to_string(payload.size()) + " bytes");
    std::string wire;
    wire.reserve(4 + payload.size());
    appendBigEndian32(wire, static_cast<std::int32_t>(payload.size()));
    wire.append(payload);
    return wire;
}

std::optional<std::size_t> BlockParser::announcedSize() const
{
    if (buffer_.size() < 4)
        return std::nullopt;
    const std::int32_t count = bigEndian32(buffer_);
    if (count < 0)
        throw FormatError("Negative block size " + std::to_string(count));
    if (static_cast<std::size_t>(count) > cap_)
        throw FormatError("Block size " + std::to_string(count) + " exceeds the limit of " + std::to_string(cap_) + " bytes");
    return static_cast<std::size_t>(count);
}

std::optional<std::string> BlockParser::takeBlock()
{
    const std::optional<std::size_t> size = announcedSize();
    if (!size || buffer_.size() - 4 < *size)
        return std::nullopt;
    std::string block = buffer_.substr(4, *size);
    buffer_.erase(0, 4 + *size);
    return block;
}

} // namespace varnel
