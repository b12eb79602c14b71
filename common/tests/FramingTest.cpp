#include "common/BlockParser.h"
#include "common/FormatError.h"
#include "common/LineParser.h"
#include "Bytes.h"

#include <gtest/gtest.h>

using namespace varnel;
using varnel::test::hex;

namespace {

// Feeds `bytes` in one piece and takes every complete line; returns the lines, or throws.
std::vector<std::string> linesOf(const std::string& bytes)
{
    LineParser parser;
    parser.feed(bytes);
    std::vector<std::string> lines;
    while (auto line = parser.takeLine())
        lines.push_back(*line);
    return lines;
}

} // namespace

TEST(LineParser, TheLimitCountsEverythingBeforeTheLf)
{
    const std::string full(16383, 'x');
    EXPECT_EQ(linesOf(full + "\r\n"), std::vector<std::string>{full});
    EXPECT_EQ(linesOf(full + "y\n"), std::vector<std::string>{full + "y"});
    try {
        linesOf(full + "y\r\n");
        FAIL() << "a line of 16384 bytes and a CR must be refused";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Max line length exceeded.");
    }
}

TEST(LineParser, MoreThanTheLimitWithoutAnLfIsRefusedAtOnce)
{
    LineParser parser;
    parser.feed(std::string(16384, 'x'));
    EXPECT_FALSE(parser.takeLine());
    parser.feed("x");
    EXPECT_THROW(parser.takeLine(), FormatError);
}

TEST(LineParser, DropsTheLfAndOneCr)
{
    EXPECT_EQ(linesOf("PING\nLOGOUT\r\n\r\nA\r\r\n"), (std::vector<std::string>{"PING", "LOGOUT", "", "A\r"}));
}

TEST(LineParser, LinesArriveInPieces)
{
    LineParser parser;
    for (const char* piece : {"LOG", "IN,\"a\"", "\r", "\nPI", "NG\r\n"})
        parser.feed(piece);
    EXPECT_EQ(parser.takeLine(), "LOGIN,\"a\"");
    EXPECT_EQ(parser.takeLine(), "PING");
    EXPECT_EQ(parser.takeLine(), std::nullopt);
    EXPECT_EQ(parser.pending(), 0u);
}

TEST(BlockParser, EncodesTheCountBigEndianInFrontOfTheBytes)
{
    EXPECT_EQ(encodeBlock("abc"), hex("00000003") + "abc");
    EXPECT_EQ(encodeBlock(""), hex("00000000"));
}

TEST(BlockParser, TakesBlocksThatArriveInPieces)
{
    const std::string wire = encodeBlock("first") + encodeBlock("") + encodeBlock(std::string(70000, 'z'));
    BlockParser parser;
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < wire.size(); at += 7) {
        parser.feed(std::string_view(wire).substr(at, 7));
        while (auto block = parser.takeBlock())
            blocks.push_back(*block);
    }
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], "first");
    EXPECT_EQ(blocks[1], "");
    EXPECT_EQ(blocks[2], std::string(70000, 'z'));
}

TEST(BlockParser, RefusesNegativeAndOversizedCountsBeforeTheBytesArrive)
{
    const struct {
        std::string wire;
        std::size_t cap;
    } cases[] = {
        {hex("FFFFFFFF"), DefaultBlockCap},
        {hex("80000000"), DefaultBlockCap},
        {hex("04000001"), DefaultBlockCap},
        {hex("00000011"), 16},
    };
    for (const auto& c : cases) {
        BlockParser parser(c.cap);
        parser.feed(c.wire);
        EXPECT_THROW(parser.takeBlock(), FormatError);
    }
    BlockParser atCap(16);
    atCap.feed(encodeBlock(std::string(16, 'a')));
    EXPECT_EQ(atCap.takeBlock(), std::string(16, 'a'));
}
