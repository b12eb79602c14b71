#pragma once
// Test helper: byte strings written as hexadecimal ("FF FF 00") or spliced from parts.
#include <string>
#include <string_view>

namespace varnel::test {

inline std::string hex(std::string_view digits)
{
    std::string bytes;
    int high = -1;
    for (const char c : digits) {
        int nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else
            continue;
        if (high < 0) {
            high = nibble;
        } else {
            bytes += static_cast<char>(high * 16 + nibble);
            high = -1;
        }
    }
    return bytes;
}

} // namespace varnel::test
