#pragma once
// Blowfish (16 rounds, standard key schedule) with its own P-array and S-boxes per instance.
#include <array>
#include <cstdint>
#include <string_view>

namespace varnel {

class Blowfish {
public:
    // Runs the key schedule over the key bytes, used cyclically. Returns false for a weak key
    // (an S-box that ends up holding two equal entries). The key must not be empty.
    bool SetKey(std::string_view key);

    void encryptBlock(std::uint32_t& left, std::uint32_t& right) const;
    void decryptBlock(std::uint32_t& left, std::uint32_t& right) const;

private:
    std::uint32_t f(std::uint32_t x) const;
    bool hasRepeatedSBoxEntry() const;

    std::array<std::uint32_t, 18> p_{};
    std::array<std::array<std::uint32_t, 256>, 4> s_{};
};

} // namespace varnel
