#pragma once
// Compresses bytes into an -lh5- bit stream: a hash-chain search for the longest earlier match in
// the 8 KiB window (bounded, see below), the one-step lazy decision of the LHA reference encoder, and static Huffman
// blocks of at most 16 KiB of pending symbols, so every -lh5- decoder reads the result.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace varnel {

class Lh5Encoder {
public:
    // How many earlier positions with the same 3-byte hash the match search looks at, at most,
    // and the match length that ends the search at once. Longer searches make the stream about
    // 0.15 % smaller (a chain of 256 without an early end) and take a third longer.
    static constexpr int DefaultChainLength = 64;
    static constexpr int DefaultNiceLength = 32;

    explicit Lh5Encoder(int maxChainLength = DefaultChainLength, int niceLength = DefaultNiceLength);

    // Gives the input piece by piece: fills at most `room` bytes at `into` and returns how many
    // it filled, more than 0 until the whole input is given.
    using ByteSource = std::function<std::size_t(char* into, std::size_t room)>;

    // Appends the bit stream of input (blocks, then 7 zero bits and the last partial byte) to out.
    // All working state lives in this call.
    void encode(std::string_view input, std::string& out) const;
    // The same for an input of `size` bytes read from source as the encoder goes, which holds only
    // a window of it: the same bit stream as for the whole input at once. Throws FormatError when
    // the source ends early.
    void encode(const ByteSource& source, std::size_t size, std::string& out) const;

private:
    int maxChainLength_;
    int niceLength_;
};

} // namespace varnel
