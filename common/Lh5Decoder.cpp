#include "common/Lh5Decoder.h"

#include "common/ECorruptFile.h"
#include "common/Lh5Format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace varnel {

using namespace lh5;

namespace {

[[noreturn]] void corrupt()
{
    throw ECorruptFile("Compressed file is corrupt");
}

// Most significant bit first. Past the end of the input it supplies zero bits, but only as many
// as a 16-bit bit buffer would have read ahead.
class BitReader {
public:
    explicit BitReader(std::string_view input)
        : p_(reinterpret_cast<const std::uint8_t*>(input.data())), end_(p_ + input.size())
    {
        refill();
    }

    // Makes at least 57 bits available.
    void refill()
    {
        if (count_ > 56)
            return;
        if (end_ - p_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p_, sizeof word);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word); // most significant bit first
            buffer_ |= word >> count_;
            const int bytes = (63 - count_) >> 3;
            p_ += bytes;
            count_ += bytes * 8;
            return;
        }
        while (count_ <= 56) {
            if (p_ < end_) {
                buffer_ |= std::uint64_t(*p_++) << (56 - count_);
            } else {
                zeroBitsAdded_ += 8;
            }
            count_ += 8;
        }
        checkPastEnd();
    }

    // Throws when more zero bits past the end were consumed than the look-ahead allows.
    void checkPastEnd() const
    {
        if (zeroBitsAdded_ > static_cast<std::size_t>(count_) + Lh5Decoder::MaxBitsPastEnd)
            corrupt();
    }

    std::uint32_t peek(int bits) const { return bits == 0 ? 0 : static_cast<std::uint32_t>(buffer_ >> (64 - bits)); }

    bool bitAt(int index) const { return (buffer_ >> (63 - index)) & 1; }

    void skip(int bits)
    {
        buffer_ <<= bits;
        count_ -= bits;
    }

    std::uint32_t get(int bits)
    {
        refill();
        const std::uint32_t value = peek(bits);
        skip(bits);
        return value;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
    std::size_t zeroBitsAdded_ = 0;
};

inline constexpr std::uint16_t NoSymbol = 0xFFFF;
inline constexpr std::uint8_t InitialWindowByte = 0x20;

// Decoding table of one alphabet: a direct lookup of the first tableBits bits, and a binary tree
// below each entry for the longer codes.
template <int Symbols, int TableBits>
class DecodeTable {
public:
    // A table of one symbol, coded with zero bits.
    void setSingle(int symbol)
    {
        if (symbol >= Symbols)
            corrupt();
        len_.fill(0);
        table_.fill(static_cast<std::uint16_t>(symbol));
    }

    // Builds the canonical code for the lengths. They must form a complete prefix code; a table
    // without any used symbol is accepted and fails only if a symbol is decoded from it.
    void build(const std::uint8_t* lengths)
    {
        std::copy(lengths, lengths + Symbols, len_.begin());
        std::array<std::uint32_t, MaxCodeLength + 1> count{};
        for (int i = 0; i < Symbols; ++i) {
            if (len_[i] > MaxCodeLength)
                corrupt();
            ++count[len_[i]];
        }
        std::array<std::uint32_t, MaxCodeLength + 2> start{};
        for (int i = 1; i <= MaxCodeLength; ++i)
            start[i + 1] = start[i] + (count[i] << (MaxCodeLength - i));
        table_.fill(NoSymbol);
        if (start[MaxCodeLength + 1] == 0)
            return;
        if (start[MaxCodeLength + 1] != (1u << MaxCodeLength))
            corrupt();
        constexpr int jut = MaxCodeLength - TableBits;
        int avail = Symbols;
        for (int symbol = 0; symbol < Symbols; ++symbol) {
            const int length = len_[symbol];
            if (length == 0)
                continue;
            const std::uint32_t code = start[length];
            start[length] += 1u << (MaxCodeLength - length);
            if (length <= TableBits) {
                std::fill(table_.begin() + (code >> jut), table_.begin() + (start[length] >> jut),
                          static_cast<std::uint16_t>(symbol));
                continue;
            }
            std::uint16_t* slot = &table_[code >> jut];
            for (int bit = TableBits; bit < length; ++bit) {
                if (*slot < Symbols)
                    corrupt();
                if (*slot == NoSymbol) {
                    if (avail >= Nodes)
                        corrupt();
                    left_[avail] = right_[avail] = NoSymbol;
                    *slot = static_cast<std::uint16_t>(avail++);
                }
                slot = (code >> (MaxCodeLength - 1 - bit)) & 1 ? &right_[*slot] : &left_[*slot];
            }
            *slot = static_cast<std::uint16_t>(symbol);
        }
    }

    // Needs at least 16 bits in the reader.
    int decode(BitReader& bits) const
    {
        std::uint16_t symbol = table_[bits.peek(TableBits)];
        for (int bit = TableBits; symbol >= Symbols; ++bit) {
            if (symbol == NoSymbol)
                corrupt();
            symbol = bits.bitAt(bit) ? right_[symbol] : left_[symbol];
        }
        bits.skip(len_[symbol]);
        return symbol;
    }

private:
    static constexpr int Nodes = 2 * Symbols;
    std::array<std::uint16_t, std::size_t(1) << TableBits> table_{};
    std::array<std::uint8_t, Symbols> len_{};
    std::array<std::uint16_t, Nodes> left_{};
    std::array<std::uint16_t, Nodes> right_{};
};

// Block reading and symbol decoding for one call.
class BlockReader {
public:
    explicit BlockReader(std::string_view input) : bits_(input) {}

    // The next literal (0..255) or match symbol, reading a new block header when needed. Leaves
    // enough bits in the reader for the match's distance (position code and extra bits).
    int nextSymbol()
    {
        if (remaining_ == 0)
            readBlockHeader();
        --remaining_;
        bits_.refill();
        return symbols_.decode(bits_);
    }

    // The distance field of a match (0 = the byte just before). Needs no refill: after
    // nextSymbol's refill and a symbol of at most 16 bits, at least 41 bits are left, and a
    // distance takes at most 16 + 12.
    unsigned nextDistance()
    {
        const int width = positions_.decode(bits_);
        if (width <= 1)
            return static_cast<unsigned>(width);
        const unsigned extra = bits_.peek(width - 1);
        bits_.skip(width - 1);
        return (1u << (width - 1)) + extra;
    }

    void finish() const { bits_.checkPastEnd(); }

private:
    void readBlockHeader()
    {
        remaining_ = bits_.get(BlockSizeBits);
        if (remaining_ == 0)
            corrupt();
        readLengthTable(lengths_, CodeLengthSymbols, CodeLengthSizeBits, CodeLengthRunAfter);
        readSymbolLengths();
        readLengthTable(positions_, PositionSymbols, PositionSizeBits, -1);
    }

    // Lengths 0-6 in 3 bits, 7-16 as 111 followed by ones and a closing zero.
    template <typename Table>
    void readLengthTable(Table& table, int symbols, int sizeBits, int runAfter)
    {
        const int n = static_cast<int>(bits_.get(sizeBits));
        if (n == 0) {
            table.setSingle(static_cast<int>(bits_.get(sizeBits)));
            return;
        }
        if (n > symbols)
            corrupt();
        std::array<std::uint8_t, CodeLengthSymbols> lengths{};
        int i = 0;
        while (i < n) {
            bits_.refill();
            int length = static_cast<int>(bits_.peek(3));
            if (length < 7) {
                bits_.skip(3);
            } else {
                bits_.skip(3);
                while (bits_.get(1) == 1) {
                    if (++length > MaxCodeLength)
                        corrupt();
                }
            }
            lengths[i++] = static_cast<std::uint8_t>(length);
            if (i == runAfter) {
                const int zeros = static_cast<int>(bits_.get(2));
                if (i + zeros > symbols)
                    corrupt();
                i += zeros;
            }
        }
        table.build(lengths.data());
    }

    void readSymbolLengths()
    {
        const int n = static_cast<int>(bits_.get(LiteralLengthSizeBits));
        if (n == 0) {
            symbols_.setSingle(static_cast<int>(bits_.get(LiteralLengthSizeBits)));
            return;
        }
        if (n > LiteralLengthSymbols)
            corrupt();
        std::array<std::uint8_t, LiteralLengthSymbols> lengths{};
        int i = 0;
        while (i < n) {
            bits_.refill();
            const int code = lengths_.decode(bits_);
            if (code > 2) {
                lengths[i++] = static_cast<std::uint8_t>(code - 2);
                continue;
            }
            int zeros = 1;
            if (code == 1)
                zeros = static_cast<int>(bits_.get(4)) + 3;
            else if (code == 2)
                zeros = static_cast<int>(bits_.get(LiteralLengthSizeBits)) + 20;
            if (i + zeros > n)
                corrupt();
            i += zeros;
        }
        symbols_.build(lengths.data());
    }

    BitReader bits_;
    std::uint32_t remaining_ = 0;
    DecodeTable<CodeLengthSymbols, 8> lengths_;
    DecodeTable<LiteralLengthSymbols, 12> symbols_;
    DecodeTable<PositionSymbols, 8> positions_;
};

} // namespace

namespace {

// Copies a match of `length` bytes from `distance` bytes back. Where the output has 8 bytes of
// slack behind the match and the source lies at least 8 bytes back, in 8-byte pieces (each piece
// reads only bytes already written); else byte by byte, so overlapping copies repeat the pattern.
inline void copyMatch(std::uint8_t* to, std::size_t distance, std::size_t length, bool slack)
{
    const std::uint8_t* from = to - distance;
    if (slack && distance >= 8) {
        for (std::size_t k = 0; k < length; k += 8)
            std::memcpy(to + k, from + k, 8);
        return;
    }
    for (std::size_t k = 0; k < length; ++k)
        to[k] = from[k];
}

// The first size of the output buffer: all of it when the stream could plausibly expand that far,
// so a damaged size field cannot make a tiny stream allocate the maximum at once.
std::size_t firstRoom(std::size_t inputSize, std::size_t size)
{
    constexpr std::size_t PlausibleRatio = 32;
    constexpr std::size_t MinimumRoom = 65536;
    return std::min(size, std::max(MinimumRoom, inputSize * PlausibleRatio));
}

} // namespace

void Lh5Decoder::decode(std::string_view input, std::size_t size, std::string& out) const
{
    constexpr std::size_t Slack = 8;
    const std::size_t base = out.size();
    try {
        auto reader = std::make_unique<BlockReader>(input);
        std::size_t produced = 0;
        std::size_t room = firstRoom(input.size(), size);
        out.resize(base + room + Slack);
        auto* o = reinterpret_cast<std::uint8_t*>(out.data()) + base;
        while (produced < size) {
            if (room - produced < MaxMatch && room < size) {
                room = std::min(size, room * 2);
                out.resize(base + room + Slack);
                o = reinterpret_cast<std::uint8_t*>(out.data()) + base;
            }
            const int symbol = reader->nextSymbol();
            if (symbol < 256) {
                o[produced++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            const std::size_t length = std::min<std::size_t>(symbol - MatchSymbolBase, size - produced);
            const std::size_t distance = reader->nextDistance() + 1;
            if (distance > produced) {
                // Reaches before this call's first byte: the fresh window holds blanks there, as
                // in the LHA tools.
                for (std::size_t k = 0; k < length; ++k, ++produced)
                    o[produced] = produced >= distance ? o[produced - distance] : InitialWindowByte;
                continue;
            }
            // A piece may write up to 7 bytes past the match, into the room or the slack.
            copyMatch(o + produced, distance, length, true);
            produced += length;
        }
        reader->finish();
        out.resize(base + size);
    } catch (...) {
        out.resize(base);
        throw;
    }
}

} // namespace varnel
