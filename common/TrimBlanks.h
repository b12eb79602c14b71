#pragma once
// Trimming as the system's texts are trimmed: blanks and control characters at both ends.
#include <string_view>

namespace varnel {

inline std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace varnel
