// Interoperability with real LHA tools: lhasa and bsdtar extract what we compress, and we expand
// what jlha compresses.
#include "common/KvStreamRoutines.h"
#include "common/tests/LzhArchive.h"
#include "TestBits.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace varnel;
using namespace varnel::test;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "varnel-lh5-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

std::vector<std::pair<std::string, Bytes>> samples()
{
    Bytes farRepeat = randomBytes(8200, 21);
    farRepeat.insert(farRepeat.end(), farRepeat.begin(), farRepeat.begin() + 700);
    Bytes mix = textBytes(40000, 22);
    const Bytes noise = randomBytes(9000, 23);
    mix.insert(mix.end(), noise.begin(), noise.end());
    const Bytes records = recordBytes(30000, 24);
    mix.insert(mix.end(), records.begin(), records.end());
    return {
        {"one.bin", {0x42}},
        {"text.txt", textBytes(60000, 25)},
        {"records.bin", recordBytes(40000, 26)},
        {"zeros.bin", Bytes(100000, 0)},
        {"window.bin", farRepeat},
        {"noise.bin", randomBytes(30000, 27)},
        {"mix.bin", mix},
    };
}

Bytes lh5Stream(const Bytes& data)
{
    Bytes stream;
    LhCompress(data, stream);
    stream.erase(stream.begin(), stream.begin() + 4);  // archives carry the size in the header
    return stream;
}

} // namespace

TEST(Lh5Peers, LhasaAndBsdtarExtractOurStreams)
{
    const auto files = samples();
    std::vector<LzhMember> members;
    for (const auto& [name, data] : files)
        members.push_back({name, "-lh5-", static_cast<std::uint32_t>(data.size()), lzhCrc16(data), lh5Stream(data)});

    for (int level : {0, 1}) {
        SCOPED_TRACE("header level " + std::to_string(level));
        TempDir dir;
        const fs::path archive = dir.path() / "ours.lzh";
        writeFile(archive, makeLzhArchive(members, level));
        ASSERT_EQ(run("lhasa t " + quoted(archive)), 0) << "lhasa finds a CRC mismatch";
        const fs::path lhasaOut = dir.path() / "lhasa";
        fs::create_directory(lhasaOut);
        ASSERT_EQ(run("cd " + quoted(lhasaOut) + " && lhasa xf " + quoted(archive)), 0);
        for (const auto& [name, data] : files) {
            SCOPED_TRACE(name);
            EXPECT_EQ(readFile(lhasaOut / name), data) << "lhasa";
            const fs::path bsdtarOut = dir.path() / ("bsdtar-" + name);
            ASSERT_EQ(std::system(("bsdtar -xOf " + quoted(archive) + " " + name + " > " + quoted(bsdtarOut)).c_str()), 0);
            EXPECT_EQ(readFile(bsdtarOut), data) << "bsdtar";
        }
    }
}

TEST(Lh5Peers, MatchesBeforeTheFirstByteReadTheSameEverywhere)
{
    // A block of one symbol, a match of 3 bytes at distance field 0: the bytes come from the
    // window as it is before the first byte, which must agree with the peers. The literal table
    // holds symbols 0 and 256 with one bit each.
    TestBits bits;
    bits.put(16, 1);
    bits.put(5, 4).put(3, 0).put(3, 0).put(3, 1).put(2, 0).put(3, 1);  // code lengths: run code 2, length 1
    bits.put(9, 257).put(1, 1).put(1, 0).put(9, 255 - 20).put(1, 1);  // symbol 0, 255 zeros, symbol 256
    bits.put(4, 0).put(4, 0);                                         // one position symbol: 0
    bits.put(1, 1);                                                   // symbol 256
    const Bytes stream = bits.bytes();
    Bytes ours{0, 0, 0, 0};
    ours[0] = 3;
    ours.insert(ours.end(), stream.begin(), stream.end());
    Bytes expanded;
    LhDecompress(ours, expanded);
    const Bytes expected{' ', ' ', ' '};
    EXPECT_EQ(expanded, expected);

    TempDir dir;
    const fs::path archive = dir.path() / "window.lzh";
    writeFile(archive, makeLzhArchive({{"w.bin", "-lh5-", 3, lzhCrc16(expected), stream}}, 0));
    EXPECT_EQ(run("cd " + quoted(dir.path()) + " && lhasa xf " + quoted(archive)), 0);
    EXPECT_EQ(readFile(dir.path() / "w.bin"), expected) << "lhasa";
    ASSERT_EQ(std::system(("bsdtar -xOf " + quoted(archive) + " w.bin > " + quoted(dir.path() / "b.bin")).c_str()), 0);
    EXPECT_EQ(readFile(dir.path() / "b.bin"), expected) << "bsdtar";
}

TEST(Lh5Peers, WeExpandJlhaMembers)
{
    TempDir dir;
    const auto files = samples();
    std::string names;
    for (const auto& [name, data] : files) {
        writeFile(dir.path() / name, data);
        names += " " + name;
    }
    for (const char* command : {"a", "a0", "a1"}) {
        SCOPED_TRACE(command);
        const fs::path archive = dir.path() / (std::string(command) + ".lzh");
        ASSERT_EQ(run("cd " + quoted(dir.path()) + " && jlha " + command + " " + quoted(archive) + names), 0);
        int expanded = 0;
        for (const auto& member : readLzhArchive(readFile(archive))) {
            if (member.method != "-lh5-")
                continue;
            SCOPED_TRACE(member.name);
            Bytes stream(4, '\0');
            for (int i = 0; i < 4; ++i)
                stream[static_cast<std::size_t>(i)] = static_cast<char>(member.originalSize >> (8 * i));
            stream.insert(stream.end(), member.packed.begin(), member.packed.end());
            Bytes out;
            LhDecompress(stream, out);
            EXPECT_EQ(out, readFile(dir.path() / member.name));
            EXPECT_EQ(lzhCrc16(out), member.crc);
            ++expanded;
        }
        EXPECT_GE(expanded, 4) << "jlha should pack the compressible samples with -lh5-";
    }
}
