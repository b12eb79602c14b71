#pragma once
// Fixed-width integers in the byte orders the formats use: little-endian in tree-list streams,
// big-endian (network order) in blocks and firewall commands.
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

inline void appendLittleEndian32(std::string& out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    out.append(bytes, 4);
}

inline void appendBigEndian32(std::string& out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const char bytes[4] = {char((v >> 24) & 0xFF), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    out.append(bytes, 4);
}

// `bytes` must hold at least four bytes.
inline std::int32_t littleEndian32(std::string_view bytes)
{
    const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    return static_cast<std::int32_t>(b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24));
}

inline std::int32_t bigEndian32(std::string_view bytes)
{
    const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    return static_cast<std::int32_t>((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
}

} // namespace varnel
