// The control socket's request frames: cut from bytes arriving in any pieces, and a request beyond
// the frame cap reported without its input while the connection goes on.
#include "common/PktWardenControl.h"

#include <gtest/gtest.h>

#include <vector>

using namespace varnel::pktwarden;

namespace {

std::vector<std::uint8_t> frame(std::uint32_t code, std::size_t inputLength, std::uint32_t outputLength)
{
    ControlRequest request;
    request.code = code;
    request.outputLength = outputLength;
    request.input.assign(inputLength, 0x41);
    return encodeRequest(request);
}

// Feeds `bytes` in pieces of `piece` bytes and collects every request that comes out.
std::vector<ControlRequest> readAll(const std::vector<std::uint8_t>& bytes, std::size_t piece)
{
    ControlRequestReader reader;
    std::vector<ControlRequest> requests;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.data() + at, std::min(piece, bytes.size() - at));
        while (auto request = reader.next())
            requests.push_back(std::move(*request));
    }
    return requests;
}

} // namespace

TEST(ControlRequestReaderTest, OversizedRequestsAreMarkedAndTheNextOneIsReadWhole)
{
    std::vector<std::uint8_t> bytes = frame(IOCTL_FW_LOAD_POLICY, MaxFrameBytes + 1, 0);
    const auto big_output = frame(IOCTL_FW_READ_LOG, 0, MaxFrameBytes + 1);
    bytes.insert(bytes.end(), big_output.begin(), big_output.end());
    const auto last = frame(IOCTL_FW_LOAD_POLICY, MaxFrameBytes, LogLineSize);
    bytes.insert(bytes.end(), last.begin(), last.end());

    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), bytes.size()}) {
        SCOPED_TRACE(piece);
        const auto requests = readAll(bytes, piece);
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_TRUE(requests[0].oversized);
        EXPECT_EQ(requests[0].code, IOCTL_FW_LOAD_POLICY);
        EXPECT_TRUE(requests[0].input.empty());
        EXPECT_TRUE(requests[1].oversized);
        EXPECT_EQ(requests[1].code, IOCTL_FW_READ_LOG);
        EXPECT_FALSE(requests[2].oversized); // exactly at the cap is still a request
        EXPECT_EQ(requests[2].input.size(), MaxFrameBytes);
        EXPECT_EQ(requests[2].outputLength, LogLineSize);
    }
}

TEST(ControlRequestReaderTest, AnIncompleteRequestWaitsForItsBytes)
{
    const auto bytes = frame(IOCTL_FW_INIT_FIREWALL, 3, 0);
    ControlRequestReader reader;
    reader.append(bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(reader.next());
    reader.append(bytes.data() + bytes.size() - 1, 1);
    const auto request = reader.next();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->input, std::vector<std::uint8_t>(3, 0x41));
    EXPECT_FALSE(reader.next());
}
