#pragma once
// The Windows code page 1252 (the 8-bit "ANSI" text of the wire formats and files) to and from
// UTF-8 (the text of the Linux programs and Qt).
#include <string>
#include <string_view>

namespace varnel {

// Every byte maps to one character; the five bytes without a character in the code page
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number.
std::string cp1252ToUtf8(std::string_view bytes);

// Characters outside the code page, and malformed UTF-8, become '?'.
std::string utf8ToCp1252(std::string_view text);

} // namespace varnel
