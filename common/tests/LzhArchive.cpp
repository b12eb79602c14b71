#include "common/tests/LzhArchive.h"

#include <stdexcept>

namespace varnel::test {

namespace {

void put(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint32_t get(const Bytes& in, std::size_t at, int bytes)
{
    if (at + static_cast<std::size_t>(bytes) > in.size())
        throw std::runtime_error("lzh archive ends inside a header");
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(in[at + static_cast<std::size_t>(i)]);
    return value;
}

} // namespace

std::uint16_t lzhCrc16(const Bytes& data)
{
    std::uint16_t crc = 0;
    for (const char c : data) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

Bytes makeLzhArchive(const std::vector<LzhMember>& members, int headerLevel)
{
    Bytes archive;
    for (const auto& m : members) {
        Bytes header(2, '\0');
        header.insert(header.end(), m.method.begin(), m.method.end());
        put(header, static_cast<std::uint32_t>(m.packed.size()), 4);
        put(header, m.originalSize, 4);
        put(header, 0x5A910000, 4);  // DOS time stamp 2025-04-17 00:00
        header.push_back(0x20);
        header.push_back(static_cast<char>(headerLevel));
        header.push_back(static_cast<char>(m.name.size()));
        header.insert(header.end(), m.name.begin(), m.name.end());
        put(header, m.crc, 2);
        if (headerLevel == 1) {
            header.push_back('U');
            put(header, 0, 2);  // no extended headers
        }
        header[0] = static_cast<char>(header.size() - 2);
        std::uint8_t sum = 0;
        for (std::size_t i = 2; i < header.size(); ++i)
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(header[i]));
        header[1] = static_cast<char>(sum);
        archive.insert(archive.end(), header.begin(), header.end());
        archive.insert(archive.end(), m.packed.begin(), m.packed.end());
    }
    archive.push_back('\0');
    return archive;
}

std::vector<LzhMember> readLzhArchive(const Bytes& archive)
{
    std::vector<LzhMember> members;
    std::size_t at = 0;
    while (at < archive.size() && archive[at] != 0) {
        LzhMember m;
        const int level = static_cast<int>(get(archive, at + 20, 1));
        m.method.assign(archive.begin() + static_cast<std::ptrdiff_t>(at + 2), archive.begin() + static_cast<std::ptrdiff_t>(at + 7));
        std::uint32_t packedSize = get(archive, at + 7, 4);
        m.originalSize = get(archive, at + 11, 4);
        std::size_t data = 0;
        std::size_t next = 0;
        if (level == 0 || level == 1) {
            const std::size_t nameLength = get(archive, at + 21, 1);
            m.name.assign(archive.begin() + static_cast<std::ptrdiff_t>(at + 22),
                          archive.begin() + static_cast<std::ptrdiff_t>(at + 22 + nameLength));
            m.crc = static_cast<std::uint16_t>(get(archive, at + 22 + nameLength, 2));
            data = at + get(archive, at, 1) + 2;
            if (level == 1) {
                // Extended headers follow the base header and count into the packed size.
                std::size_t extSize = get(archive, data - 2, 2);
                while (extSize != 0) {
                    packedSize -= static_cast<std::uint32_t>(extSize);
                    data += extSize;
                    extSize = get(archive, data - 2, 2);
                }
            }
        } else if (level == 2) {
            m.crc = static_cast<std::uint16_t>(get(archive, at + 21, 2));
            std::size_t ext = at + 24;
            std::size_t extSize = get(archive, ext, 2);
            ext += 2;
            while (extSize != 0) {
                if (archive.at(ext) == '\x01')
                    m.name.assign(archive.begin() + static_cast<std::ptrdiff_t>(ext + 1),
                                  archive.begin() + static_cast<std::ptrdiff_t>(ext + extSize - 2));
                const std::size_t nextSize = get(archive, ext + extSize - 2, 2);
                ext += extSize;
                extSize = nextSize;
            }
            data = at + get(archive, at, 2);
        } else {
            throw std::runtime_error("unknown lzh header level");
        }
        next = data + packedSize;
        if (next > archive.size())
            throw std::runtime_error("lzh member runs past the archive");
        m.packed.assign(archive.begin() + static_cast<std::ptrdiff_t>(data), archive.begin() + static_cast<std::ptrdiff_t>(next));
        members.push_back(std::move(m));
        at = next;
    }
    return members;
}

} // namespace varnel::test
