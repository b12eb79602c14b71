#include "common/Blowfish.h"

#include "common/BlowfishTables.h"

#include <algorithm>
#include <stdexcept>

namespace varnel {

bool Blowfish::SetKey(std::string_view key)
{
    if (key.empty())
        throw std::invalid_argument("Blowfish key must not be empty");
    p_ = blowfish::InitialP;
    s_ = blowfish::InitialS;
    // 72 key bytes, most significant byte of each P-word first.
    for (std::size_t i = 0; i < 72; ++i) {
        const auto byte = static_cast<std::uint8_t>(key[i % key.size()]);
        p_[i / 4] ^= std::uint32_t(byte) << (24 - 8 * (i % 4));
    }
    std::uint32_t left = 0, right = 0;
    for (std::size_t i = 0; i < p_.size(); i += 2) {
        encryptBlock(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            encryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
    return !hasRepeatedSBoxEntry();
}

std::uint32_t Blowfish::f(std::uint32_t x) const
{
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::encryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left, r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= p_[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= p_[16];
    l ^= p_[17];
    left = l;
    right = r;
}

void Blowfish::decryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left, r = right;
    for (int i = 17; i > 1; --i) {
        l ^= p_[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= p_[1];
    l ^= p_[0];
    left = l;
    right = r;
}

bool Blowfish::hasRepeatedSBoxEntry() const
{
    for (const auto& box : s_) {
        auto sorted = box;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return true;
    }
    return false;
}

} // namespace varnel
