#pragma once
// The initial Blowfish P-array and S-boxes (hexadecimal digits of pi) that every key schedule starts from.
#include <array>
#include <cstdint>

namespace varnel::blowfish {

extern const std::array<std::uint32_t, 18> InitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> InitialS;

} // namespace varnel::blowfish
