#pragma once
// Expands an -lh5- bit stream. Every table value read from the input is checked, matches reach
// only into this call's own window, and reading more than the bit buffer's
// usual look-ahead past the end of the input counts as corruption. The window starts filled with
// blanks, as in the LHA tools, at every call.
#include <cstddef>
#include <string>
#include <string_view>

namespace varnel {

class Lh5Decoder {
public:
    // Bits the decoder may consume past the end of the input (the look-ahead of a 16-bit bit
    // buffer, which some encoders rely on) before the stream counts as corrupt.
    static constexpr std::size_t MaxBitsPastEnd = 16;

    // Decodes exactly size bytes from input and appends them to out. Throws ECorruptFile
    // "Compressed file is corrupt" on bad input; out is then left as it was.
    void decode(std::string_view input, std::size_t size, std::string& out) const;
};

} // namespace varnel
