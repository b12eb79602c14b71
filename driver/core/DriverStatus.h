#pragma once
// The driver's own status codes, used between its routines, and how a control request
// reports them to user mode.
#include "common/PktWardenControl.h"

#include <cstdint>

namespace varnel::pktwarden {

inline constexpr std::uint32_t FW_STATUS_NO_MORE_ENTRIES = 0xC0010006;
inline constexpr std::uint32_t FW_STATUS_NOT_READY = 0xC0010011;
inline constexpr std::uint32_t FW_STATUS_INVALID_BUFFER_SIZE = 0xC0010014;
inline constexpr std::uint32_t FW_STATUS_INVALID_PARAMETER = 0xC0010015;
inline constexpr std::uint32_t FW_STATUS_BUFFER_TOO_SMALL = 0xC0010016;

// Own codes become their system codes; a few system codes pass unchanged; every other
// failure is reported as STATUS_UNSUCCESSFUL.
std::uint32_t translateStatus(std::uint32_t status);

} // namespace varnel::pktwarden
