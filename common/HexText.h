#pragma once
// Bytes as hexadecimal text, two digits a byte, most significant first, and back.
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

enum class HexCase { Lower, Upper };

std::string hexText(std::string_view bytes, HexCase digits);
// The bytes of `text` (digits of either case); nullopt for an odd length or another character.
std::optional<std::string> hexBytes(std::string_view text);

} // namespace varnel
