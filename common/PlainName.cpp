#include "common/PlainName.h"

namespace varnel {

namespace {

bool isForbidden(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\';
}

bool isDotName(std::string_view name)
{
    return name == "." || name == "..";
}

} // namespace

bool isPlainName(std::string_view name)
{
    if (name.empty() || name.size() > MaxPlainNameBytes || isDotName(name))
        return false;
    for (char c : name)
        if (isForbidden(c))
            return false;
    return true;
}

std::string plainName(std::string_view name)
{
    std::string plain(name);
    for (char& c : plain)
        if (isForbidden(c))
            c = '_';
    if (plain.size() > MaxPlainNameBytes) {
        std::size_t cut = MaxPlainNameBytes;
        // Never end inside a UTF-8 sequence: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(plain[cut]) & 0xC0) == 0x80)
            --cut;
        plain.resize(cut);
    }
    if (plain.empty() || isDotName(plain))
        return "_";
    return plain;
}

} // namespace varnel
