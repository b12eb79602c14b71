#pragma once
// Test helper: builds hand-made bit streams, most significant bit first.
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test {

class TestBits {
public:
    TestBits& put(int count, std::uint32_t value)
    {
        for (int i = count - 1; i >= 0; --i)
            bits_.push_back((value >> i) & 1);
        return *this;
    }

    std::string bytes() const
    {
        std::string out((bits_.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < bits_.size(); ++i)
            out[i / 8] = static_cast<char>(out[i / 8] | bits_[i] << (7 - i % 8));
        return out;
    }

private:
    std::vector<int> bits_;
};

} // namespace varnel::test
