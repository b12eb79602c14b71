#pragma once
// File names compared the way Windows compares them: names that differ only in ASCII case name
// the same file. The one comparison of the file-name resolver and of every list of file names.
#include <algorithm>
#include <cctype>
#include <string_view>

namespace varnel {

inline bool sameFileName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace varnel
