#include "platform/VersionStamp.h"

#include "common/AtomicFile.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace varnel {

namespace {

constexpr std::string_view Marker = "VarnelVersion=";
constexpr std::size_t LongestVersion = 32;

bool isVersionCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }

std::vector<unsigned long> partsOf(const std::string& version)
{
    std::vector<unsigned long> parts{0};
    for (const char c : version) {
        if (c == '.')
            parts.push_back(0);
        else if (parts.back() < 100000000)
            parts.back() = parts.back() * 10 + static_cast<unsigned long>(c - '0');
    }
    return parts;
}

} // namespace

std::optional<std::string> readVersionStamp(const std::filesystem::path& program)
{
    std::string bytes;
    try {
        bytes = readWholeFile(program);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return findVersionStamp(bytes);
}

std::optional<std::string> findVersionStamp(std::string_view bytes)
{
    // The first marker followed by a version and its NUL; a marker elsewhere (a program that looks
    // for stamps holds the bare marker) is passed over.
    for (std::size_t at = bytes.find(Marker); at != std::string::npos; at = bytes.find(Marker, at + 1)) {
        const std::size_t begin = at + Marker.size();
        std::size_t end = begin;
        while (end < bytes.size() && end - begin <= LongestVersion && isVersionCharacter(bytes[end]))
            ++end;
        if (end > begin && end < bytes.size() && bytes[end] == '\0' && bytes[begin] != '.')
            return std::string(bytes.substr(begin, end - begin));
    }
    return std::nullopt;
}

int compareVersions(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    std::vector<unsigned long> left = partsOf(*a), right = partsOf(*b);
    const std::size_t size = std::max(left.size(), right.size());
    left.resize(size, 0);
    right.resize(size, 0);
    return left < right ? -1 : (right < left ? 1 : 0);
}

} // namespace varnel
