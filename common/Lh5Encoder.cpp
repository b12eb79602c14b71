#include "common/Lh5Encoder.h"

#include "common/FormatError.h"
#include "common/Lh5Format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace varnel {

using namespace lh5;

namespace {

// Most significant bit first, bytes in stream order; whole bytes go to the output four at a time.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}

    // At most 32 bits at a time.
    void put(int bits, std::uint32_t value)
    {
        acc_ = (acc_ << bits) | (value & ((std::uint64_t(1) << bits) - 1));
        count_ += bits;
        if (count_ >= 32) {
            count_ -= 32;
            const auto word = static_cast<std::uint32_t>(acc_ >> count_);
            const char bytes[4] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                                   static_cast<char>(word >> 8), static_cast<char>(word)};
            out_.append(bytes, 4);
        }
    }

    // Writes the whole bytes still held and drops the bits that do not fill one.
    void dropPartialByte()
    {
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<char>(acc_ >> count_));
        }
        count_ = 0;
    }

private:
    std::string& out_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

// Canonical Huffman code of one alphabet, built the way the LHA reference encoder builds it
// (same tie order, same length limiting), so equal input gives equal code lengths.
class HuffmanCode {
public:
    static constexpr int MaxSymbols = LiteralLengthSymbols;

    // Builds lengths and codes for the first n frequencies. Returns the root: a value >= n
    // when two or more symbols are used, otherwise the one used symbol (0 when none).
    int build(int n, const std::uint16_t* frequencies)
    {
        n_ = n;
        std::fill(len.begin(), len.end(), 0);
        std::fill(code.begin(), code.end(), 0);
        int heapSize = 0;
        heap_[1] = 0;
        for (int i = 0; i < n; ++i) {
            freq_[i] = frequencies[i];
            if (freq_[i] != 0)
                heap_[++heapSize] = i;
        }
        if (heapSize < 2)
            return heap_[1];
        for (int i = heapSize / 2; i >= 1; --i)
            downHeap(i, heapSize);
        int sorted = 0;
        int avail = n;
        int root = 0;
        do {
            const int i = heap_[1];
            if (i < n)
                order_[sorted++] = i;
            heap_[1] = heap_[heapSize--];
            downHeap(1, heapSize);
            const int j = heap_[1];
            if (j < n)
                order_[sorted++] = j;
            root = avail++;
            freq_[root] = freq_[i] + freq_[j];
            heap_[1] = root;
            downHeap(1, heapSize);
            left_[root] = i;
            right_[root] = j;
        } while (heapSize > 1);
        assignLengths(root);
        assignCodes();
        return root;
    }

    // A code of two symbols of one bit each: the used symbol and a partner that never occurs.
    // Stands in for the one-symbol table form, which some archive readers (libarchive) reject
    // for the code-length and literal-and-length tables.
    int buildPair(int n, int used)
    {
        n_ = n;
        std::fill(len.begin(), len.end(), 0);
        len[used] = 1;
        len[used == 0 ? 1 : 0] = 1;
        assignCodes();
        return n;
    }

    std::array<std::uint8_t, MaxSymbols> len{};
    std::array<std::uint16_t, MaxSymbols> code{};

private:
    void downHeap(int i, int heapSize)
    {
        const int k = heap_[i];
        int j;
        while ((j = 2 * i) <= heapSize) {
            if (j < heapSize && freq_[heap_[j]] > freq_[heap_[j + 1]])
                ++j;
            if (freq_[k] <= freq_[heap_[j]])
                break;
            heap_[i] = heap_[j];
            i = j;
        }
        heap_[i] = k;
    }

    void countLengths(int node, int depth)
    {
        if (node < n_) {
            ++lengthCount_[std::min(depth, MaxCodeLength)];
            return;
        }
        countLengths(left_[node], depth + 1);
        countLengths(right_[node], depth + 1);
    }

    // Depths beyond 16 are folded back so that the lengths still form a complete code.
    void assignLengths(int root)
    {
        lengthCount_.fill(0);
        countLengths(root, 0);
        std::uint32_t sum = 0;
        for (int i = MaxCodeLength; i > 0; --i)
            sum += std::uint32_t(lengthCount_[i]) << (MaxCodeLength - i);
        while (sum != (1u << MaxCodeLength)) {
            --lengthCount_[MaxCodeLength];
            for (int i = MaxCodeLength - 1; i > 0; --i) {
                if (lengthCount_[i] != 0) {
                    --lengthCount_[i];
                    lengthCount_[i + 1] += 2;
                    break;
                }
            }
            --sum;
        }
        // The least frequent symbols (extracted first) get the longest codes.
        int next = 0;
        for (int i = MaxCodeLength; i > 0; --i)
            for (int k = lengthCount_[i]; k > 0; --k)
                len[order_[next++]] = static_cast<std::uint8_t>(i);
    }

    void assignCodes()
    {
        std::array<int, MaxCodeLength + 1> count{};
        for (int i = 0; i < n_; ++i)
            ++count[len[i]];
        std::array<std::uint16_t, MaxCodeLength + 2> start{};
        for (int i = 1; i <= MaxCodeLength; ++i)
            start[i + 1] = static_cast<std::uint16_t>((start[i] + count[i]) << 1);
        for (int i = 0; i < n_; ++i)
            code[i] = start[len[i]]++;
    }

    int n_ = 0;
    std::array<std::uint32_t, 2 * MaxSymbols> freq_{};
    std::array<int, 2 * MaxSymbols> left_{};
    std::array<int, 2 * MaxSymbols> right_{};
    std::array<int, MaxSymbols + 1> heap_{};
    std::array<int, MaxSymbols> order_{};
    std::array<int, MaxCodeLength + 1> lengthCount_{};
};

struct Match {
    int length = 0;
    std::size_t position = 0;
};

// The encoder sees its input through one of two views; positions count from the input's first
// byte in both. WholeInput: an input in memory, as it is.
class WholeInput {
public:
    explicit WholeInput(std::string_view text) : data_(reinterpret_cast<const std::uint8_t*>(text.data())), size_(text.size()) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* at(std::size_t pos) const { return data_ + pos; }
    void reach(std::size_t) {}

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// StreamedInput: an input given piece by piece, of which a buffer holds the window behind the
// current position and the longest match ahead of it, refilled from the source as the position
// moves on.
class StreamedInput {
public:
    StreamedInput(const Lh5Encoder::ByteSource& source, std::size_t size)
        : source_(&source), buffer_(BufferSize), refillAt_(size > 0 ? 0 : NoRefill), size_(size)
    {
    }

    std::size_t size() const { return size_; }
    const std::uint8_t* at(std::size_t pos) const { return buffer_.data() + (pos - start_); }

    // Makes the bytes from DictionarySize before pos to the longest match after it available.
    void reach(std::size_t pos)
    {
        if (pos >= refillAt_)
            refill(pos);
    }

private:
    static constexpr std::size_t Lookahead = MaxMatch + 8;
    static constexpr std::size_t BufferSize = DictionarySize + Lookahead + (std::size_t(64) << 10);
    static constexpr std::size_t NoRefill = std::numeric_limits<std::size_t>::max();

    void refill(std::size_t pos)
    {
        const std::size_t keep = std::max(start_, pos > DictionarySize ? pos - DictionarySize : 0);
        std::memmove(buffer_.data(), at(keep), end_ - keep);
        start_ = keep;
        while (end_ < size_ && end_ - start_ < buffer_.size()) {
            const std::size_t room = std::min(buffer_.size() - (end_ - start_), size_ - end_);
            const std::size_t got = (*source_)(reinterpret_cast<char*>(buffer_.data() + (end_ - start_)), room);
            if (got == 0 || got > room)
                throw FormatError("LH5 input ended before its announced size");
            end_ += got;
        }
        refillAt_ = end_ < size_ ? end_ - Lookahead + 1 : NoRefill;
    }

    const Lh5Encoder::ByteSource* source_;
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;   // the position of buffer_[0]
    std::size_t end_ = 0;     // the position after the last byte read
    std::size_t refillAt_;    // the first position that needs more of the input
    std::size_t size_;
};

// Hash chains over the input, limited to the window: finds the longest (and among equally long
// the nearest) earlier match of at least 3 bytes.
template <typename Input>
class MatchFinder {
public:
    MatchFinder(Input input, int maxChain, int niceLength)
        : in_(std::move(input)),
          maxChain_(maxChain),
          niceLength_(static_cast<std::size_t>(niceLength)),
          head_(HashSize, -1),
          prev_(DictionarySize, -1)
    {
    }

    const Input& input() const { return in_; }

    void insert(std::size_t pos)
    {
        if (pos + MinMatch > in_.size())
            return;
        in_.reach(pos);
        const std::uint32_t h = hash(pos);
        prev_[pos & WindowMask] = head_[h];
        head_[h] = static_cast<std::int32_t>(pos);
    }

    Match findAndInsert(std::size_t pos)
    {
        Match best;
        in_.reach(pos); // also for the literal that the encoder may read at pos
        const std::size_t maxLength = std::min<std::size_t>(MaxMatch, in_.size() - pos);
        if (maxLength < static_cast<std::size_t>(MinMatch))
            return best;
        const std::int64_t limit = static_cast<std::int64_t>(pos) - MaxDistance;
        std::size_t bestLength = MinMatch - 1;
        const std::uint32_t h = hash(pos);
        std::int64_t candidate = head_[h];
        const std::uint8_t* current = in_.at(pos);
        for (int chain = maxChain_; candidate >= 0 && candidate >= limit && chain > 0; --chain) {
            const std::uint8_t* earlier = in_.at(static_cast<std::size_t>(candidate));
            if (earlier[bestLength] == current[bestLength] && earlier[0] == current[0]) {
                const std::size_t length = matchLength(earlier, current, maxLength);
                if (length > bestLength) {
                    bestLength = length;
                    best.position = static_cast<std::size_t>(candidate);
                    if (length == maxLength || length >= niceLength_)
                        break;
                }
            }
            const std::int64_t next = prev_[candidate & WindowMask];
            if (next >= candidate)
                break;
            candidate = next;
        }
        if (bestLength >= static_cast<std::size_t>(MinMatch))
            best.length = static_cast<int>(bestLength);
        prev_[pos & WindowMask] = head_[h];
        head_[h] = static_cast<std::int32_t>(pos);
        return best;
    }

private:
    static constexpr int HashBits = 15;
    static constexpr std::size_t HashSize = std::size_t(1) << HashBits;
    static constexpr std::size_t WindowMask = DictionarySize - 1;
    // Distance fields stay below 8191 so that every window-based decoder reads the byte it expects.
    static constexpr std::int64_t MaxDistance = DictionarySize - 1;

    std::uint32_t hash(std::size_t pos) const
    {
        const std::uint8_t* p = in_.at(pos);
        const std::uint32_t v = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        return (v * 2654435761u) >> (32 - HashBits);
    }

    static std::size_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t maxLength)
    {
        std::size_t length = 0;
        if constexpr (std::endian::native == std::endian::little) {
            while (length + 8 <= maxLength) {
                std::uint64_t x, y;
                std::memcpy(&x, a + length, 8);
                std::memcpy(&y, b + length, 8);
                if (const std::uint64_t diff = x ^ y)
                    return length + static_cast<std::size_t>(std::countr_zero(diff) / 8);
                length += 8;
            }
        }
        while (length < maxLength && a[length] == b[length])
            ++length;
        return length;
    }

    Input in_;
    int maxChain_;
    std::size_t niceLength_; // a match this long ends the search
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> prev_;
};

// Collects symbols for one block (a flag byte before every 8 symbols, bit set = match followed by
// its distance field, high byte first) and sends the block with its three code tables.
class BlockWriter {
public:
    explicit BlockWriter(BitWriter& bits) : bits_(bits), pending_(PendingBufferSize) {}

    void literal(std::uint8_t byte) { add(byte, false, 0); }

    void match(int length, unsigned distanceField) { add(length + MatchSymbolBase, true, distanceField); }

    void finish()
    {
        sendBlock();
        // 7 zero bits complete the last partial byte; what remains of them is not written, so
        // fewer than 8 bits follow the last symbol (archive readers count more as damage).
        bits_.put(7, 0);
        bits_.dropPartialByte();
    }

private:
    void add(int symbol, bool isMatch, unsigned distanceField)
    {
        flagMask_ >>= 1;
        if (flagMask_ == 0) {
            flagMask_ = 0x80;
            if (used_ >= PendingBufferLimit) {
                sendBlock();
                used_ = 0;
            }
            flagIndex_ = used_++;
            pending_[flagIndex_] = 0;
        }
        pending_[used_++] = static_cast<std::uint8_t>(symbol);
        ++symbolFreq_[symbol];
        if (isMatch) {
            pending_[flagIndex_] |= static_cast<std::uint8_t>(flagMask_);
            pending_[used_++] = static_cast<std::uint8_t>(distanceField >> 8);
            pending_[used_++] = static_cast<std::uint8_t>(distanceField);
            ++positionFreq_[std::bit_width(distanceField)];
        }
    }

    void sendBlock()
    {
        const int root = symbols_.build(LiteralLengthSymbols, symbolFreq_.data());
        const unsigned count = root >= LiteralLengthSymbols ? totalSymbols() : symbolFreq_[root];
        if (root < LiteralLengthSymbols)
            symbols_.buildPair(LiteralLengthSymbols, root);
        bits_.put(BlockSizeBits, count);
        countCodeLengthFrequencies();
        const int lengthsRoot = lengths_.build(CodeLengthSymbols, lengthFreq_.data());
        if (lengthsRoot < CodeLengthSymbols)
            lengths_.buildPair(CodeLengthSymbols, lengthsRoot);
        writeLengths(lengths_.len.data(), CodeLengthSymbols, CodeLengthSizeBits, CodeLengthRunAfter);
        writeSymbolLengths();
        const int positionRoot = positions_.build(PositionSymbols, positionFreq_.data());
        if (positionRoot >= PositionSymbols) {
            writeLengths(positions_.len.data(), PositionSymbols, PositionSizeBits, -1);
        } else {
            bits_.put(PositionSizeBits, 0);
            bits_.put(PositionSizeBits, positionRoot);
        }
        writeSymbols(count);
        symbolFreq_.fill(0);
        positionFreq_.fill(0);
    }

    unsigned totalSymbols() const
    {
        unsigned total = 0;
        for (auto f : symbolFreq_)
            total += f;
        return total;
    }

    int usedSymbolLengths() const
    {
        int n = LiteralLengthSymbols;
        while (n > 0 && symbols_.len[n - 1] == 0)
            --n;
        return n;
    }

    // Zero runs of the literal-and-length lengths: 1-2 single zeros (0), 3-18 a short run (1),
    // 19 one single zero and a short run of 18, 20 and more a long run (2); length k is k + 2.
    template <typename OnZeros, typename OnLength>
    void walkSymbolLengths(OnZeros onZeros, OnLength onLength) const
    {
        const int n = usedSymbolLengths();
        int i = 0;
        while (i < n) {
            const int k = symbols_.len[i++];
            if (k != 0) {
                onLength(k);
                continue;
            }
            int run = 1;
            while (i < n && symbols_.len[i] == 0) {
                ++i;
                ++run;
            }
            onZeros(run);
        }
    }

    void countCodeLengthFrequencies()
    {
        lengthFreq_.fill(0);
        walkSymbolLengths(
            [this](int run) {
                if (run <= 2) {
                    lengthFreq_[0] += static_cast<std::uint16_t>(run);
                } else if (run <= 18) {
                    ++lengthFreq_[1];
                } else if (run == 19) {
                    ++lengthFreq_[0];
                    ++lengthFreq_[1];
                } else {
                    ++lengthFreq_[2];
                }
            },
            [this](int k) { ++lengthFreq_[k + 2]; });
    }

    void putLengthSymbol(int symbol) { bits_.put(lengths_.len[symbol], lengths_.code[symbol]); }

    void writeSymbolLengths()
    {
        bits_.put(LiteralLengthSizeBits, static_cast<std::uint32_t>(usedSymbolLengths()));
        walkSymbolLengths(
            [this](int run) {
                if (run <= 2) {
                    for (int k = 0; k < run; ++k)
                        putLengthSymbol(0);
                } else if (run <= 18) {
                    putLengthSymbol(1);
                    bits_.put(4, run - 3);
                } else if (run == 19) {
                    putLengthSymbol(0);
                    putLengthSymbol(1);
                    bits_.put(4, 15);
                } else {
                    putLengthSymbol(2);
                    bits_.put(LiteralLengthSizeBits, run - 20);
                }
            },
            [this](int k) { putLengthSymbol(k + 2); });
    }

    // Lengths 0-6 in 3 bits, 7 and more as 111 followed by (length - 7) ones and a zero;
    // after entry runAfter a 2-bit count of following zero lengths.
    void writeLengths(const std::uint8_t* len, int n, int sizeBits, int runAfter)
    {
        while (n > 0 && len[n - 1] == 0)
            --n;
        bits_.put(sizeBits, n);
        int i = 0;
        while (i < n) {
            const int k = len[i++];
            if (k <= 6)
                bits_.put(3, k);
            else
                bits_.put(k - 3, (1u << (k - 3)) - 2);
            if (i == runAfter) {
                while (i < 6 && len[i] == 0)
                    ++i;
                bits_.put(2, (i - 3) & 3);
            }
        }
    }

    void writeSymbols(unsigned count)
    {
        std::size_t at = 0;
        unsigned flags = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (i % 8 == 0)
                flags = pending_[at++];
            else
                flags <<= 1;
            if (flags & 0x80) {
                const int symbol = pending_[at++] + 256;
                bits_.put(symbols_.len[symbol], symbols_.code[symbol]);
                unsigned field = unsigned(pending_[at]) << 8 | pending_[at + 1];
                at += 2;
                const int width = std::bit_width(field);
                bits_.put(positions_.len[width], positions_.code[width]);
                if (width > 1)
                    bits_.put(width - 1, field & ((1u << (width - 1)) - 1));
            } else {
                const int symbol = pending_[at++];
                bits_.put(symbols_.len[symbol], symbols_.code[symbol]);
            }
        }
    }

    BitWriter& bits_;
    std::vector<std::uint8_t> pending_;
    std::size_t used_ = 0;
    std::size_t flagIndex_ = 0;
    unsigned flagMask_ = 0;
    std::array<std::uint16_t, LiteralLengthSymbols> symbolFreq_{};
    std::array<std::uint16_t, PositionSymbols> positionFreq_{};
    std::array<std::uint16_t, CodeLengthSymbols> lengthFreq_{};
    HuffmanCode symbols_;
    HuffmanCode lengths_;
    HuffmanCode positions_;
};

// The bit stream of the whole input (blocks, then 7 zero bits and the last partial byte).
template <typename Input>
void encodeInput(Input input, std::string& out, int maxChainLength, int niceLength)
{
    const std::size_t size = input.size();
    // Room for incompressible input (a literal costs at most 9 bits) and the block tables, so the
    // output is never moved while it grows.
    out.reserve(out.size() + size + size / 7 + 65536);
    BitWriter bits(out);
    auto blocks = std::make_unique<BlockWriter>(bits);
    MatchFinder<Input> finder(std::move(input), maxChainLength, niceLength);
    auto clipped = [size](Match m, std::size_t pos) {
        m.length = static_cast<int>(std::min<std::size_t>(m.length, size - pos));
        return m;
    };
    auto searchAt = [&](std::size_t pos) { return pos < size ? clipped(finder.findAndInsert(pos), pos) : Match{}; };

    // Lazy decision: the match starting at the previous byte is taken only when the match at
    // the current byte is not longer.
    Match atPrevious = searchAt(0);
    std::size_t pos = 0;
    while (pos < size) {
        const Match last = atPrevious;
        ++pos;
        Match atCurrent = searchAt(pos);
        if (atCurrent.length > last.length || last.length < MinMatch) {
            blocks->literal(*finder.input().at(pos - 1));
        } else {
            const std::size_t start = pos - 1;
            blocks->match(last.length, static_cast<unsigned>(start - last.position - 1));
            const std::size_t end = start + static_cast<std::size_t>(last.length);
            while (++pos < end)
                finder.insert(pos);
            atCurrent = searchAt(pos);
        }
        atPrevious = atCurrent;
    }
    blocks->finish();
}

} // namespace

Lh5Encoder::Lh5Encoder(int maxChainLength, int niceLength)
    : maxChainLength_(std::max(1, maxChainLength)), niceLength_(std::clamp(niceLength, MinMatch, MaxMatch))
{
}

void Lh5Encoder::encode(std::string_view text, std::string& out) const
{
    encodeInput(WholeInput(text), out, maxChainLength_, niceLength_);
}

void Lh5Encoder::encode(const ByteSource& source, std::size_t size, std::string& out) const
{
    encodeInput(StreamedInput(source, size), out, maxChainLength_, niceLength_);
}

} // namespace varnel
