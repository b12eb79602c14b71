#pragma once
// Conversions between host and network byte order.
#include <bit>
#include <cstdint>

namespace varnel::pktwarden {

constexpr std::uint16_t hostToNetwork16(std::uint16_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::uint16_t>(value << 8 | value >> 8);
    return value;
}

constexpr std::uint32_t hostToNetwork32(std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        return (value << 24) | ((value << 8) & 0x00FF0000u) | ((value >> 8) & 0x0000FF00u) | (value >> 24);
    return value;
}

constexpr std::uint16_t networkToHost16(std::uint16_t value) { return hostToNetwork16(value); }
constexpr std::uint32_t networkToHost32(std::uint32_t value) { return hostToNetwork32(value); }

} // namespace varnel::pktwarden
