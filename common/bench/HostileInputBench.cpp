// What hostile documents cost the reader: a lesson package of a few KiB that expands to 250 MiB,
// a lesson program list and a program tree of one row of millions of empty values, read
// unbounded (as before the bounds) and within the bounds of common/DocumentLimits.h; and a grid
// layout file of 20,000 sections read whole. Each case runs in a child process of its own, whose
// peak memory (above the bench's own) and time are reported. Run by hand: hostile-input-bench
// [--heavy] (--heavy also reads the 60-million-value tree unbounded, which takes some GiB).
#include "common/ByteOrder.h"
#include "common/DocumentLimits.h"
#include "common/IniFile.h"
#include "common/LessonPackage.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace varnel;

namespace {

// A marked stream of one top-level row of `values` empty texts.
std::string rowOfEmptyValues(std::int32_t values)
{
    std::string bytes;
    for (const std::int32_t field : {-1, 1, 24, 0, -1, -1, 0, 0, values})
        appendLittleEndian32(bytes, field);
    bytes.append(std::size_t(values) * 4, '\0');
    return bytes;
}

std::string containerOf(std::initializer_list<std::pair<const char*, std::string>> entries)
{
    TKvStreams container;
    for (const auto& [name, data] : entries)
        container.AddStream(name, data);
    std::string bytes;
    container.SaveToStream(bytes);
    return bytes;
}

std::string lessonPackageWith(const char* entry, std::string data)
{
    LessonPackage package;
    TreeList record;
    for (int row = 0; row < 36; ++row)
        record.addRow("0");
    package.record = LessonRecord::fromTree(record);
    TKvStreams container = package.container();
    TKvStreams replaced;
    for (const std::string& name : container.Names()) {
        std::string bytes;
        container.GetStream(name, bytes);
        replaced.AddStream(name == entry ? std::string("unused") : name, bytes);
    }
    replaced.AddStream(entry, std::move(data));
    std::string bytes;
    replaced.SaveToStream(bytes);
    return bytes;
}

// The package read as the agent read it before the bounds: the container and its trees unbounded.
void readLessonUnbounded(const std::string& bytes)
{
    TKvStreams container;
    container.LoadFromStream(bytes);
    for (const char* entry : {"TREE", "PRGTREE"}) {
        std::string tree;
        container.GetStream(entry, tree);
        TreeListStream::parse(tree);
    }
    std::string document;
    container.GetStream("Template", document);
}

void readProgramTree(const std::string& bytes, bool bounded)
{
    TKvStreams container;
    if (bounded)
        container.SetReadLimits(limits::ProgramTree);
    container.LoadFromStream(bytes);
    std::string tree;
    container.GetStream("TREE", tree);
    TreeListStream::parse(tree, bounded ? limits::ShortcutTree : TreeListStream::Limits{});
}

// A grid layout as the console writes it: per column one section of a dozen keys.
std::string layoutFile(int sections)
{
    std::string text = "[RegClients\\Colors]\r\nFixedColor=12632256\r\n";
    for (int i = 0; i < sections; ++i) {
        text += "[RegClients\\Columns\\FIELD_" + std::to_string(i) + "]\r\n";
        for (const char* key : {"FieldName", "Caption", "Visible", "Index", "Width", "FieldType", "Mask", "Alignment",
                                "ReadOnly", "Color", "FontName", "FontSize"})
            text += std::string(key) + "=" + std::to_string(i) + "\r\n";
    }
    return text;
}

void readLayout(const std::string& text)
{
    const IniFile ini = IniFile::parse(text);
    std::size_t found = 0;
    for (const std::string& section : ini.sectionNames())
        for (const char* key : {"FieldName", "Caption", "Visible", "Index", "Width", "FieldType", "Mask", "Alignment",
                                "ReadOnly", "Color", "FontName", "FontSize"})
            found += ini.readString(section, key, "").size();
    if (found == 0)
        std::puts("nothing read");
}

// This process's resident memory now, in KiB: a child starts with all of it resident.
long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `work` in a child; prints its time (and CPU time, which a busy machine does not
// inflate), its peak memory and whether it was refused.
void measure(const char* name, std::size_t inputBytes, const std::function<void()>& work)
{
    std::fflush(stdout);
    const long baseKiB = residentKiB();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 0;
        try {
            work();
        } catch (const std::exception&) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto cpu = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    const double cpuSeconds = cpu(usage.ru_utime) + cpu(usage.ru_stime);
    const double peakMiB = double(usage.ru_maxrss - baseKiB) / 1024.0;
    const char* outcome = WIFEXITED(status) ? (WEXITSTATUS(status) == 3 ? "refused" : "read") : "killed";
    std::printf("%-58s input %8.1f KiB  %7.3f s (CPU %7.3f s)  memory +%8.1f MiB  %s\n", name, double(inputBytes) / 1024.0,
                seconds, cpuSeconds, peakMiB < 0 ? 0.0 : peakMiB, outcome);
}

} // namespace

int main(int argc, char** argv)
{
    const bool heavy = argc > 1 && std::strcmp(argv[1], "--heavy") == 0;

    const std::string bomb = lessonPackageWith("Template", std::string(250u << 20, '\0'));
    measure("lesson package: 250 MiB document, unbounded", bomb.size(), [&] { readLessonUnbounded(bomb); });
    measure("lesson package: 250 MiB document, bounded", bomb.size(), [&] { LessonPackage::load(bomb); });

    const std::string wideList = lessonPackageWith("PRGTREE", rowOfEmptyValues(8'000'000));
    measure("lesson program list: a row of 8M empty values, unbounded", wideList.size(), [&] { readLessonUnbounded(wideList); });
    measure("lesson program list: a row of 8M empty values, bounded", wideList.size(), [&] { LessonPackage::load(wideList); });

    const std::string wideTree = containerOf({{"TREE", rowOfEmptyValues(60'000'000)}});
    if (heavy)
        measure("program tree: a row of 60M empty values, unbounded", wideTree.size(), [&] { readProgramTree(wideTree, false); });
    measure("program tree: a row of 60M empty values, bounded", wideTree.size(), [&] { readProgramTree(wideTree, true); });
    const std::string wideButSmall = containerOf({{"TREE", rowOfEmptyValues(1'000'000)}});
    measure("program tree: a row of 1M empty values, unbounded", wideButSmall.size(), [&] { readProgramTree(wideButSmall, false); });
    measure("program tree: a row of 1M empty values, bounded", wideButSmall.size(), [&] { readProgramTree(wideButSmall, true); });

    for (const int sections : {2'000, 20'000}) {
        const std::string layout = layoutFile(sections);
        const std::string name = "grid layout: " + std::to_string(sections) + " sections read whole";
        measure(name.c_str(), layout.size(), [&] { readLayout(layout); });
    }
    return 0;
}
