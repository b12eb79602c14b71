#include "common/PktWardenControl.h"

#include "common/FormatError.h"
#include "common/Utf16.h"

#include <algorithm>

namespace varnel::pktwarden {

namespace {

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t readU32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16
        | std::uint32_t(in[at + 3]) << 24;
}

void checkFrameLength(std::uint32_t length, const char* what)
{
    if (length > MaxFrameBytes)
        throw FormatError(std::string("control frame: ") + what + " of " + std::to_string(length)
                          + " bytes is beyond the limit of " + std::to_string(MaxFrameBytes));
}

} // namespace

std::vector<std::uint8_t> encodeRequest(const ControlRequest& request)
{
    std::vector<std::uint8_t> out;
    out.reserve(FrameHeaderBytes + request.input.size());
    appendU32(out, request.code);
    appendU32(out, static_cast<std::uint32_t>(request.input.size()));
    appendU32(out, request.outputLength);
    out.insert(out.end(), request.input.begin(), request.input.end());
    return out;
}

std::vector<std::uint8_t> encodeReply(const ControlReply& reply)
{
    std::vector<std::uint8_t> out;
    out.reserve(ReplyHeaderBytes + reply.output.size());
    appendU32(out, reply.status);
    appendU32(out, static_cast<std::uint32_t>(reply.output.size()));
    out.insert(out.end(), reply.output.begin(), reply.output.end());
    return out;
}

void ControlRequestReader::append(const std::uint8_t* bytes, std::size_t count)
{
    pending_.insert(pending_.end(), bytes, bytes + count);
    skipPending();
}

void ControlRequestReader::skipPending()
{
    const auto skipped = static_cast<std::size_t>(std::min<std::uint64_t>(skipping_, pending_.size()));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(skipped));
    skipping_ -= skipped;
}

std::optional<ControlRequest> ControlRequestReader::next()
{
    if (skipping_ > 0 || pending_.size() < FrameHeaderBytes)
        return std::nullopt;
    const std::uint32_t inputLength = readU32(pending_, 4);
    ControlRequest request;
    request.code = readU32(pending_, 0);
    request.outputLength = readU32(pending_, 8);
    if (inputLength > MaxFrameBytes || request.outputLength > MaxFrameBytes) {
        request.oversized = true;
        pending_.erase(pending_.begin(), pending_.begin() + FrameHeaderBytes);
        skipping_ = inputLength;
        skipPending();
        return request;
    }
    if (pending_.size() - FrameHeaderBytes < inputLength)
        return std::nullopt;
    const auto inputBegin = pending_.begin() + FrameHeaderBytes;
    request.input.assign(inputBegin, inputBegin + inputLength);
    pending_.erase(pending_.begin(), inputBegin + inputLength);
    return request;
}

std::optional<ControlReply> takeReply(std::vector<std::uint8_t>& pending)
{
    if (pending.size() < ReplyHeaderBytes)
        return std::nullopt;
    const std::uint32_t outputLength = readU32(pending, 4);
    checkFrameLength(outputLength, "output");
    if (pending.size() - ReplyHeaderBytes < outputLength)
        return std::nullopt;
    ControlReply reply;
    reply.status = readU32(pending, 0);
    const auto outputBegin = pending.begin() + ReplyHeaderBytes;
    reply.output.assign(outputBegin, outputBegin + outputLength);
    pending.erase(pending.begin(), outputBegin + outputLength);
    return reply;
}

std::vector<std::uint8_t> encodePolicyPath(const std::string& utf8Path)
{
    const auto wide = utf8ToUtf16(utf8Path);
    if (!wide)
        throw FormatError("policy path is not valid UTF-8");
    std::vector<std::uint8_t> out;
    out.reserve((wide->size() + 1) * 2);
    for (char16_t unit : *wide) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

} // namespace varnel::pktwarden
