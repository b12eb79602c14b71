#pragma once
// The byte-level routines under the stream container: LH5 compression with a 4-byte size prefix,
// and the Blowfish ECB cipher of a whole body with its padding.
#include "common/Lh5Encoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

// Largest uncompressed size LhDecompress accepts unless told otherwise.
inline constexpr std::size_t DefaultLhMaxSize = std::size_t(256) << 20;

// Appends the uncompressed size (signed 32-bit little-endian) and the -lh5- bit stream of source
// to dest. Throws FormatError for more than 2^31 - 1 bytes.
void LhCompress(std::string_view source, std::string& dest);

// The same for `size` bytes that source gives piece by piece as the compression goes (it fills
// at most `room` bytes and returns how many), so the input is never held whole. Throws
// FormatError when the source gives fewer bytes.
using LhSource = Lh5Encoder::ByteSource;
void LhCompress(const LhSource& source, std::size_t size, std::string& dest);

// Reads the size prefix and appends exactly that many decoded bytes to dest; a size of 0 or
// less appends nothing. A size above maxSize, or any damage, throws ECorruptFile
// "Compressed file is corrupt" and leaves dest as it was.
void LhDecompress(std::string_view source, std::string& dest, std::size_t maxSize = DefaultLhMaxSize);

// Pads the body (n = 1..8 bytes 0x01, then the byte n, to a multiple of 8) and enciphers every
// 8-byte block in place, each half as a little-endian word. An empty body stays empty. Returns
// false and leaves the body unchanged when the key is weak; throws FormatError for an empty key.
bool BlowfishEncryptStream(std::string& body, std::string_view key);

// Deciphers every whole block in place and cuts off the padding. A weak key leaves the body
// unchanged (such bodies were stored unenciphered), as does an empty body. Throws FormatError
// for an empty key and for a pad count that is not 1..8 or longer than the body.
void BlowfishDecryptStream(std::string& body, std::string_view key);

} // namespace varnel
