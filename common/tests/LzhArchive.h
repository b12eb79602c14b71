#pragma once
// Test helper: writes level-0 and level-1 .lzh archives around -lh5- bit streams, and reads the
// members of archives that LHA tools made (header levels 0, 1 and 2).
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test {

using Bytes = std::string;

struct LzhMember {
    std::string name;
    std::string method;          // "-lh5-", "-lh0-", ...
    std::uint32_t originalSize = 0;
    std::uint16_t crc = 0;        // CRC-16 of the original bytes
    Bytes packed;                 // the member's compressed bytes
};

std::uint16_t lzhCrc16(const Bytes& data);

// A level-0 or level-1 archive holding the members, each method "-lh5-".
Bytes makeLzhArchive(const std::vector<LzhMember>& members, int headerLevel);

std::vector<LzhMember> readLzhArchive(const Bytes& archive);

} // namespace varnel::test
