// LH5 benchmark over a ~10 MB mix of text, binaries and already-compressed files, measured against
// the LHA peers in the same run, like against like:
// - in process: our expansion and libarchive's LHA reader (linked here) on the same stream in
//   memory; our compression alone (libarchive cannot write LHA);
// - whole process, file to file, a fresh process each time: our compression (this program's
//   "compress" mode) against jlha, and our expansion ("expand" mode) against lhasa.
// Prints MB/s, compressed sizes and the ratios. Best of several runs each.
//   lh5-bench                        the whole benchmark
//   lh5-bench compress|expand IN OUT  one whole-process run of ours
#include "common/KvStreamRoutines.h"
#include "common/tests/LzhArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace varnel;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t Part = std::size_t(10) << 20;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string data(fs::file_size(path), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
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

double megabytesPerSecond(std::size_t bytes, double s) { return static_cast<double>(bytes) / 1e6 / s; }

// libarchive's LHA reader expanding the archive's one member into `out` (sized to hold it).
bool libarchiveExpand(const std::string& archive, std::string& out)
{
    struct archive* reader = archive_read_new();
    archive_read_support_format_lha(reader);
    bool ok = archive_read_open_memory(reader, archive.data(), archive.size()) == ARCHIVE_OK;
    archive_entry* entry = nullptr;
    ok = ok && archive_read_next_header(reader, &entry) == ARCHIVE_OK;
    std::size_t produced = 0;
    while (ok && produced < out.size()) {
        const la_ssize_t got = archive_read_data(reader, out.data() + produced, out.size() - produced);
        if (got <= 0)
            ok = got == 0;
        if (got <= 0)
            break;
        produced += static_cast<std::size_t>(got);
    }
    archive_read_free(reader);
    return ok && produced == out.size();
}

void run(const std::string& command, const char* what)
{
    if (std::system(command.c_str()) != 0)
        std::printf("%s FAILED\n", what);
}

// One whole-process run of ours: file to file, the input read into memory that is not cleared
// first, as a file tool would.
int wholeProcess(const std::string& mode, const fs::path& in, const fs::path& out)
{
    const std::size_t size = fs::file_size(in);
    const std::unique_ptr<char[]> buffer(new char[size]);
    std::ifstream(in, std::ios::binary).read(buffer.get(), static_cast<std::streamsize>(size));
    const std::string_view input(buffer.get(), size);
    std::string output;
    if (mode == "compress")
        LhCompress(input, output);
    else
        LhDecompress(input, output);
    writeFile(out, output);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4)
        return wholeProcess(argv[1], argv[2], argv[3]);

    const std::string mix = sampleMix();
    std::printf("sample: %.2f MB (headers, programs, gzip files)\n", static_cast<double>(mix.size()) / 1e6);

    // In process.
    std::string ours;
    const double compressTime = seconds([&] { ours.clear(); LhCompress(mix, ours); }, 3);
    std::string back;
    const double expandTime = seconds([&] { back.clear(); LhDecompress(ours, back); }, 5);
    if (back != mix) {
        std::puts("round trip FAILED");
        return 1;
    }
    const std::string archive = test::makeLzhArchive(
        {{"mix.bin", "-lh5-", static_cast<std::uint32_t>(mix.size()), test::lzhCrc16(mix), ours.substr(4)}}, 0);
    std::string theirs(mix.size(), '\0');
    const double libarchiveTime = seconds([&] {
        if (!libarchiveExpand(archive, theirs))
            std::puts("libarchive FAILED");
    }, 5);
    if (theirs != mix) {
        std::puts("libarchive's expansion differs");
        return 1;
    }

    // Whole process, file to file.
    char pattern[] = "/tmp/varnel-lh5-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path dir = pattern;
    writeFile(dir / "mix.bin", mix);
    writeFile(dir / "ours.lh5", ours);
    writeFile(dir / "ours.lzh", archive);
    const std::string quotedDir = "'" + dir.string() + "'";
    const std::string self = "'" + fs::read_symlink("/proc/self/exe").string() + "'";
    const double oursCompressProcess = seconds(
        [&] { run(self + " compress " + quotedDir + "/mix.bin " + quotedDir + "/out.lh5", "our compress"); }, 3);
    const double jlhaTime = seconds([&] {
        fs::remove(dir / "jlha.lzh");
        run("cd " + quotedDir + " && jlha a jlha.lzh mix.bin > /dev/null", "jlha");
    }, 3);
    const double oursExpandProcess = seconds(
        [&] { run(self + " expand " + quotedDir + "/ours.lh5 " + quotedDir + "/out.bin", "our expand"); }, 3);
    const double lhasaTime = seconds([&] { run("lhasa p " + quotedDir + "/ours.lzh > /dev/null", "lhasa"); }, 3);
    const auto members = test::readLzhArchive(readFile(dir / "jlha.lzh"));
    const bool processRoundTrip = readFile(dir / "out.bin") == mix && readFile(dir / "out.lh5") == ours;
    fs::remove_all(dir);
    if (members.size() != 1 || members[0].method != "-lh5-") {
        std::puts("jlha did not store the sample with -lh5-");
        return 1;
    }
    if (!processRoundTrip) {
        std::puts("whole-process round trip FAILED");
        return 1;
    }
    const std::size_t oursPacked = ours.size() - 4;
    const std::size_t jlhaPacked = members[0].packed.size();
    const auto rate = [&](double s) { return megabytesPerSecond(mix.size(), s); };

    std::puts("in process (the same stream in memory):");
    std::printf("  expansion    ours %7.1f MB/s   libarchive %6.1f MB/s   ours / libarchive %.2f\n", rate(expandTime),
                rate(libarchiveTime), libarchiveTime / expandTime);
    std::printf("  compression  ours %7.1f MB/s   (libarchive cannot write LHA)\n", rate(compressTime));
    std::puts("whole process (file to file, a fresh process per run):");
    std::printf("  compression  ours %7.1f MB/s   jlha %7.1f MB/s         ours / jlha %.2f\n", rate(oursCompressProcess),
                rate(jlhaTime), jlhaTime / oursCompressProcess);
    std::printf("  expansion    ours %7.1f MB/s   lhasa %6.1f MB/s         ours / lhasa %.2f\n", rate(oursExpandProcess),
                rate(lhasaTime), lhasaTime / oursExpandProcess);
    std::printf("compressed size: ours %zu bytes (%.1f%%)   jlha %zu bytes (%.1f%%)   ours / jlha %.4f\n", oursPacked,
                100.0 * static_cast<double>(oursPacked) / static_cast<double>(mix.size()), jlhaPacked,
                100.0 * static_cast<double>(jlhaPacked) / static_cast<double>(mix.size()),
                static_cast<double>(oursPacked) / static_cast<double>(jlhaPacked));
    return 0;
}
