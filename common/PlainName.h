#pragma once
// Names from outside (subject areas, lessons, classes, pupils, document names) that become one
// folder or file name on this PC. A plain name stays exactly one level below its parent folder.
#include <string>
#include <string_view>

namespace varnel {

// The longest name a Linux file system takes (bytes of UTF-8).
inline constexpr std::size_t MaxPlainNameBytes = 255;

// Not empty, not "." or "..", at most MaxPlainNameBytes bytes, and without a path separator ('/'
// or '\\') or a control character (below 0x20, or 0x7F).
bool isPlainName(std::string_view name);

// `name` (UTF-8) made plain: every separator and control character becomes '_', an empty name,
// "." or ".." becomes "_", and a name that is too long is cut at a character boundary. A plain
// name comes back unchanged.
std::string plainName(std::string_view name);

} // namespace varnel
