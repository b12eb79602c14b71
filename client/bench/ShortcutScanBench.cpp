// The shortcut scan of a profiles folder of 100,000 files against `find` listing the same tree
// and reading the same desktop entries (find ROOT -print -name '*.desktop' -exec cat {} +). The
// rounds alternate, so a busy machine weighs on both alike; the figures are the best rounds and
// the median of the rounds' ratios. The goal: the scan takes at most 1.5 times as long.
#include "client/core/ShortcutScanner.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace varnel;
using namespace varnel::client;
namespace fs = std::filesystem;

namespace {

constexpr int Rounds = 7;
constexpr int Profiles = 50, FoldersPerProfile = 20, FilesPerFolder = 100; // 100,000 files
constexpr int ShortcutEvery = 20;                                          // 5,000 desktop entries

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void makeTree(const fs::path& root, const fs::path& tools)
{
    fs::create_directories(tools / "bin");
    for (int p = 0; p < 10; ++p) {
        const fs::path program = tools / "bin" / ("program" + std::to_string(p));
        std::ofstream(program) << "#!/bin/sh\n";
        ::chmod(program.c_str(), 0755);
        const fs::path icon = tools / "icons/hicolor/16x16/apps" / ("icon" + std::to_string(p) + ".png");
        fs::create_directories(icon.parent_path());
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(p * 30, 255, 255));
        image.save(QString::fromStdString(icon.string()));
    }
    int file = 0;
    for (int p = 0; p < Profiles; ++p)
        for (int f = 0; f < FoldersPerProfile; ++f) {
            const fs::path folder = root / ("user" + std::to_string(p)) / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int n = 0; n < FilesPerFolder; ++n, ++file) {
                if (file % ShortcutEvery == 0) {
                    const int program = file / ShortcutEvery % 10;
                    std::ofstream(folder / ("entry" + std::to_string(n) + ".desktop"))
                        << "[Desktop Entry]\nType=Application\nName=Program " << program << "\nName[de]=Programm " << program
                        << "\nExec=program" << program << " %F\nIcon=icon" << program << "\nCategories=Utility;\n";
                } else {
                    std::ofstream(folder / ("document" + std::to_string(n) + ".txt")) << "text";
                }
            }
        }
}

} // namespace

int main()
{
    char pattern[] = "/tmp/varnel-scan-bench-XXXXXX";
    const fs::path work = ::mkdtemp(pattern);
    const fs::path root = work / "profiles", tools = work / "tools";
    makeTree(root, tools);
    const std::string find = "find '" + root.string() + "' -print -name '*.desktop' -exec cat {} + >/dev/null";

    ShortcutScanner::Options options;
    options.searchPath = (tools / "bin").string();
    options.iconFolders = {tools / "icons"};
    int rows = 0;
    std::vector<double> scans, finds, ratios;
    for (int round = 0; round < Rounds; ++round) {
        const double f = millisecondsOf([&] {
            if (std::system(find.c_str()) != 0)
                std::fputs("find failed\n", stderr);
        });
        const double s = millisecondsOf([&] {
            ShortcutScanner scanner(options);
            ShortcutScanResult scan = scanner.scan(root);
            rows = pruneAndNumber(scan.tree);
        });
        finds.push_back(f);
        scans.push_back(s);
        ratios.push_back(s / f);
    }
    std::printf("files: %d, rows kept: %d\n", Profiles * FoldersPerProfile * FilesPerFolder, rows);
    std::printf("find (list + read entries): best %.1f ms\n", *std::min_element(finds.begin(), finds.end()));
    std::printf("shortcut scan:              best %.1f ms\n", *std::min_element(scans.begin(), scans.end()));
    std::printf("ratio scan / find: median %.2f (goal <= 1.5)\n", median(ratios));
    fs::remove_all(work);
    return median(ratios) <= 1.5 ? 0 : 1;
}
