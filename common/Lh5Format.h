#pragma once
// The constants of the LHA -lh5- method: LZ77 over an 8 KiB window, static Huffman codes per block.
#include <cstddef>

namespace varnel::lh5 {

inline constexpr int DictionaryBits = 13;
inline constexpr int DictionarySize = 1 << DictionaryBits;
inline constexpr int MinMatch = 3;
inline constexpr int MaxMatch = 256;

// Literal-and-length alphabet: 0..255 literal bytes, MatchSymbolBase + n a match of n bytes.
inline constexpr int LiteralLengthSymbols = 256 + MaxMatch - MinMatch + 1;  // 510
inline constexpr int MatchSymbolBase = 256 - MinMatch;                      // 253
// Position alphabet: symbol 0 = distance field 0, symbol j = a j-bit distance field with top bit 1.
inline constexpr int PositionSymbols = DictionaryBits + 1;                  // 14
// Code-length alphabet: 0..2 zero runs, 3..18 code lengths 1..16.
inline constexpr int CodeLengthSymbols = 19;

// Widths of the table-size fields in a block header.
inline constexpr int CodeLengthSizeBits = 5;
inline constexpr int LiteralLengthSizeBits = 9;
inline constexpr int PositionSizeBits = 4;

inline constexpr int MaxCodeLength = 16;
inline constexpr int BlockSizeBits = 16;
// In the code-length table a 2-bit zero run follows this many entries.
inline constexpr int CodeLengthRunAfter = 3;

// The encoder's pending-symbol buffer; a block is sent before it could overflow.
inline constexpr std::size_t PendingBufferSize = 16384;
inline constexpr std::size_t PendingBufferLimit = PendingBufferSize - 3 * 8;

} // namespace varnel::lh5
