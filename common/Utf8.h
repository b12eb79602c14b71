#pragma once
// UTF-8 encoding and strict decoding of single code points, for the text converters.
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// Appends the UTF-8 form of `codePoint` (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

// Decodes the sequence at `pos` and moves `pos` past it. A malformed sequence (bad lead or
// continuation byte, cut short, overlong form, surrogate, beyond U+10FFFF) gives nothing and
// moves `pos` one byte on.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& pos);

} // namespace varnel
