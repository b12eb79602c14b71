#pragma once
// UTF-8 <-> UTF-16 for the few places where a Windows-style wide text crosses a boundary.
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// True when every surrogate of `text` is part of a high/low pair.
bool isWellFormedUtf16(std::u16string_view text);

// Nothing when `text` is not valid UTF-8 (bad sequence, overlong form, surrogate, beyond U+10FFFF).
std::optional<std::u16string> utf8ToUtf16(std::string_view text);

// Nothing when `text` is not well-formed UTF-16.
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

} // namespace varnel
