#include "common/ECorruptFile.h"
#include "common/FormatError.h"
#include "common/KvStreamRoutines.h"
#include "common/Lh5Decoder.h"
#include "common/Lh5Encoder.h"
#include "TestBits.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace varnel;
using namespace varnel::test;
using Bytes = std::string;

namespace {

Bytes compress(const Bytes& data)
{
    Bytes out;
    LhCompress(data, out);
    return out;
}

Bytes expand(const Bytes& stream, std::size_t maxSize = DefaultLhMaxSize)
{
    Bytes out;
    LhDecompress(stream, out, maxSize);
    return out;
}

Bytes withSize(std::int32_t size, const Bytes& bits)
{
    Bytes out(4, '\0');
    std::memcpy(out.data(), &size, 4);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

using Bits = TestBits;

// A block header whose three tables each hold one symbol coded in zero bits.
Bits singleSymbolBlock(unsigned count, unsigned symbol, unsigned position)
{
    Bits b;
    b.put(16, count).put(5, 0).put(5, 0).put(9, 0).put(9, symbol).put(4, 0).put(4, position);
    return b;
}

void expectCorrupt(const Bytes& stream, std::size_t maxSize = DefaultLhMaxSize)
{
    Bytes out{7, 7};
    try {
        LhDecompress(stream, out, maxSize);
        FAIL() << "damaged stream was accepted";
    } catch (const ECorruptFile& e) {
        EXPECT_STREQ(e.what(), "Compressed file is corrupt");
    }
    EXPECT_EQ(out, (Bytes{7, 7})) << "a failed expansion must leave the destination as it was";
}

} // namespace

std::vector<std::pair<const char*, Bytes>> everyKindOfData()
{
    Bytes zeros(70000, 0);
    Bytes alternating;
    for (int i = 0; i < 5000; ++i)
        alternating.push_back(i % 2 ? 'a' : 'b');
    Bytes farRepeat = randomBytes(8200, 1);
    farRepeat.insert(farRepeat.end(), farRepeat.begin(), farRepeat.begin() + 600);
    Bytes mix = textBytes(100000, 2);
    const Bytes records = recordBytes(60000, 3);
    mix.insert(mix.end(), records.begin(), records.end());
    const Bytes noise = randomBytes(40000, 4);
    mix.insert(mix.end(), noise.begin(), noise.end());

    return {
        {"empty", {}},
        {"one byte", {0x42}},
        {"three bytes", {'a', 'a', 'a'}},
        {"zeros over several blocks", zeros},
        {"alternating", alternating},
        {"repeat just inside the window", farRepeat},
        {"text", textBytes(30000, 5)},
        {"records", recordBytes(30000, 6)},
        {"incompressible", randomBytes(100000, 7)},
        {"mix", mix},
    };
}

// A source that hands out data in pieces of at most `piece` bytes.
Lh5Encoder::ByteSource piecesOf(const Bytes& data, std::size_t piece)
{
    return [&data, piece, at = std::size_t(0)](char* into, std::size_t room) mutable {
        const std::size_t n = std::min({piece, room, data.size() - at});
        std::memcpy(into, data.data() + at, n);
        at += n;
        return n;
    };
}

TEST(Lh5, RoundTripsEveryKindOfData)
{
    for (const auto& [name, data] : everyKindOfData()) {
        SCOPED_TRACE(name);
        const Bytes stream = compress(data);
        EXPECT_EQ(expand(stream), data);
    }
}

TEST(Lh5, InputGivenPieceByPieceGivesTheSameStream)
{
    for (const auto& [name, data] : everyKindOfData()) {
        Bytes whole;
        Lh5Encoder().encode(data, whole);
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(70001)}) {
            SCOPED_TRACE(std::string(name) + ", pieces of " + std::to_string(piece));
            Bytes streamed = "kept";
            Lh5Encoder().encode(piecesOf(data, piece), data.size(), streamed);
            EXPECT_EQ(streamed, "kept" + whole);
        }
    }
    // A source that gives less than it announced is an error, not a stream of made-up bytes.
    const Bytes text = textBytes(100000, 8);
    const Bytes shorter = text.substr(0, 90000);
    Bytes out;
    EXPECT_THROW(Lh5Encoder().encode(piecesOf(shorter, 4096), text.size(), out), FormatError);
}

TEST(Lh5, IncompressibleDataIsWrittenWhole)
{
    // No cut-off when the output grows past the input: JPEG icons and documents must survive.
    const Bytes noise = randomBytes(20000, 11);
    const Bytes stream = compress(noise);
    EXPECT_GT(stream.size(), noise.size());
    EXPECT_EQ(expand(stream), noise);
}

TEST(Lh5, EmptyContainerPayloadIsOneSmallBlock)
{
    const Bytes payload{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0};
    const Bytes stream = compress(payload);
    EXPECT_EQ(stream[0], 12);
    EXPECT_EQ(stream[1] | stream[2] | stream[3], 0);
    EXPECT_LT(stream.size(), 4u + 20u);
    EXPECT_EQ(expand(stream), payload);
}

TEST(Lh5, RunOfEqualBytesCompressesToAFewBytes)
{
    const Bytes run(1000, 'x');
    const Bytes stream = compress(run);
    EXPECT_LT(stream.size(), 24u);
    EXPECT_EQ(expand(stream), run);
}

TEST(Lh5, SizeZeroOrNegativeExpandsToNothing)
{
    EXPECT_TRUE(expand(withSize(0, "\xFF\x12\x34")).empty());
    EXPECT_TRUE(expand(withSize(-5, "\xFF")).empty());
}

TEST(Lh5, ExpansionAppendsToWhatIsThere)
{
    const Bytes data = textBytes(5000, 12);
    Bytes out{'h', 'e', 'a', 'd'};
    LhDecompress(compress(data), out);
    ASSERT_EQ(out.size(), 4 + data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin() + 4));
}

TEST(Lh5, EachCallStartsWithAFreshWindow)
{
    // One match of 3 bytes at distance field 0, before any byte was written: it copies from the
    // fresh window (blanks), also after an earlier call filled its own window with other bytes.
    const Bytes stream = withSize(3, singleSymbolBlock(1, 256, 0).bytes());
    EXPECT_EQ(expand(compress(textBytes(9000, 13))), textBytes(9000, 13));
    EXPECT_EQ(expand(stream), (Bytes{' ', ' ', ' '}));
}

TEST(Lh5, DeclaredSizeIsCapped)
{
    const Bytes stream = compress(Bytes(5000, 'a'));
    EXPECT_EQ(expand(stream, 5000).size(), 5000u);
    expectCorrupt(stream, 4999);
    expectCorrupt(withSize(0x7FFFFFFF, singleSymbolBlock(0xFFFF, 509, 0).bytes()));
}

TEST(Lh5, ReadingFarPastTheEndIsCorruption)
{
    // A short stream that claims more bytes than it holds.
    Bytes stream = compress(textBytes(3000, 14));
    const std::int32_t claimed = 1000000;
    std::memcpy(stream.data(), &claimed, 4);
    expectCorrupt(stream);
    // A few bytes of zero-bit symbols: they may fill their block but not conjure further blocks.
    expectCorrupt(withSize(64 << 20, singleSymbolBlock(0xFFFF, 509, 0).bytes()));
    // A truncated stream.
    Bytes whole = compress(textBytes(20000, 15));
    whole.resize(whole.size() / 2);
    expectCorrupt(whole);
}

TEST(Lh5, BadTableValuesAreCorruption)
{
    const std::vector<std::pair<const char*, Bits>> cases = {
        {"block of no symbols", Bits().put(16, 0)},
        {"code-length table too large", Bits().put(16, 1).put(5, 20)},
        {"code-length symbol out of range", Bits().put(16, 1).put(5, 0).put(5, 19)},
        {"code length above 16", Bits().put(16, 1).put(5, 3).put(3, 7).put(10, 0x3FF).put(1, 0)},
        {"over-full code-length code", Bits().put(16, 1).put(5, 3).put(3, 1).put(3, 1).put(3, 1).put(2, 0)},
        {"incomplete code-length code", Bits().put(16, 1).put(5, 3).put(3, 2).put(3, 2).put(3, 0).put(2, 0)},
        {"literal table too large", Bits().put(16, 1).put(5, 0).put(5, 3).put(9, 511)},
        {"literal symbol out of range", Bits().put(16, 1).put(5, 0).put(5, 3).put(9, 0).put(9, 510)},
        {"literal zero run past the table", Bits().put(16, 1).put(5, 0).put(5, 2).put(9, 5).put(9, 0)},
        {"position table too large", Bits().put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 'a').put(4, 15)},
        {"position symbol out of range", Bits().put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 'a').put(4, 0).put(4, 14)},
    };
    for (const auto& [name, bits] : cases) {
        SCOPED_TRACE(name);
        Bits padded = bits;
        padded.put(32, 0);
        expectCorrupt(withSize(10, padded.bytes()));
    }
}

TEST(Lh5, EveryTruncationAndBitFlipFailsCleanlyOrDecodes)
{
    const Bytes data = textBytes(4000, 16);
    const Bytes stream = compress(data);
    for (std::size_t cut = 0; cut < stream.size(); cut += 7) {
        Bytes out;
        try {
            LhDecompress(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)), out);
        } catch (const ECorruptFile&) {
        }
    }
    for (std::size_t bit = 32; bit < stream.size() * 8; bit += 5) {
        Bytes damaged = stream;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
        Bytes out;
        try {
            LhDecompress(damaged, out);
            EXPECT_EQ(out.size(), data.size());
        } catch (const ECorruptFile&) {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(Lh5, ShorterSearchStillGivesAConformingStream)
{
    const Bytes data = textBytes(50000, 17);
    Bytes fast, full;
    Lh5Encoder(4).encode(data, fast);
    Lh5Encoder().encode(data, full);
    EXPECT_LE(full.size(), fast.size());
    Bytes out;
    Lh5Decoder().decode(fast, data.size(), out);
    EXPECT_EQ(out, data);
}
