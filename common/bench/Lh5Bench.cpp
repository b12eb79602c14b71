// LH5 benchmark: compresses and expands a ~10 MB mix of text, binaries and already-compressed
// files, and runs the same data through the LHA tools in the same run: lhasa expands our
// stream, jlha compresses the mix. Prints MB/s, compressed sizes and the ratios against them.
#include "common/KvStreamRoutines.h"
#include "common/tests/LzhArchive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace varnel;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t Part = std::size_t(10) << 20;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Files below root whose names satisfy keep, in name order, concatenated up to limit bytes.
std::string collect(const fs::path& root, const std::function<bool(const fs::path&)>& keep, std::size_t limit)
{
    std::vector<fs::path> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!ec && it->is_regular_file(ec) && !it->is_symlink(ec) && keep(it->path()))
            paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    std::string out;
    for (const auto& p : paths) {
        if (out.size() >= limit)
            break;
        out += readFile(p);
    }
    out.resize(std::min(out.size(), limit));
    return out;
}

std::string sampleMix()
{
    auto ext = [](const char* e) { return [e](const fs::path& p) { return p.extension() == e; }; };
    std::string mix = collect("/usr/include", ext(".h"), Part * 4 / 10);
    mix += collect("/usr/bin", [](const fs::path&) { return true; }, Part * 3 / 10);
    mix += collect("/usr/share/doc", ext(".gz"), Part * 3 / 10);
    return mix;
}

double seconds(const std::function<void()>& work, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double megabytesPerSecond(std::size_t bytes, double s)
{
    return static_cast<double>(bytes) / 1e6 / s;
}

} // namespace

int main()
{
    const std::string mix = sampleMix();
    std::printf("sample: %.2f MB (headers, programs, gzip files)\n", static_cast<double>(mix.size()) / 1e6);

    std::string ours;
    const double compressTime = seconds([&] { ours.clear(); LhCompress(mix, ours); }, 3);
    std::string back;
    const double expandTime = seconds([&] { back.clear(); LhDecompress(ours, back); }, 5);
    if (back != mix) {
        std::puts("round trip FAILED");
        return 1;
    }
    const std::size_t oursPacked = ours.size() - 4;

    char pattern[] = "/tmp/varnel-lh5-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path dir = pattern;
    writeFile(dir / "mix.bin", mix);
    writeFile(dir / "ours.lzh", test::makeLzhArchive(
        {{"mix.bin", "-lh5-", static_cast<std::uint32_t>(mix.size()), test::lzhCrc16(mix), ours.substr(4)}}, 0));

    const std::string quotedDir = "'" + dir.string() + "'";
    const double lhasaTime = seconds([&] {
        if (std::system(("lhasa p " + quotedDir + "/ours.lzh > /dev/null").c_str()) != 0)
            std::puts("lhasa FAILED");
    }, 3);
    const double jlhaTime = seconds([&] {
        fs::remove(dir / "jlha.lzh");
        if (std::system(("cd " + quotedDir + " && jlha a jlha.lzh mix.bin > /dev/null").c_str()) != 0)
            std::puts("jlha FAILED");
    }, 2);
    const auto members = test::readLzhArchive(readFile(dir / "jlha.lzh"));
    fs::remove_all(dir);
    if (members.size() != 1 || members[0].method != "-lh5-") {
        std::puts("jlha did not store the sample with -lh5-");
        return 1;
    }
    const std::size_t jlhaPacked = members[0].packed.size();

    std::printf("compression  ours %7.1f MB/s   jlha %7.1f MB/s   speed ratio %.2f\n",
                megabytesPerSecond(mix.size(), compressTime), megabytesPerSecond(mix.size(), jlhaTime),
                jlhaTime / compressTime);
    std::printf("expansion    ours %7.1f MB/s   lhasa %6.1f MB/s   speed ratio %.2f\n",
                megabytesPerSecond(mix.size(), expandTime), megabytesPerSecond(mix.size(), lhasaTime),
                lhasaTime / expandTime);
    std::printf("compressed   ours %zu bytes (%.1f%%)   jlha %zu bytes (%.1f%%)   size ratio %.4f\n", oursPacked,
                100.0 * static_cast<double>(oursPacked) / static_cast<double>(mix.size()), jlhaPacked,
                100.0 * static_cast<double>(jlhaPacked) / static_cast<double>(mix.size()),
                static_cast<double>(oursPacked) / static_cast<double>(jlhaPacked));
    return 0;
}
